#pragma once
// Checks on a request head, made before any route runs or any body is read:
// message framing (so that no body can be read as a second request) and the
// names the server answers to (so that a web page under another name,
// rebound to a loopback address, cannot reach the API).
#include <cstdint>
#include <optional>
#include <string_view>

#include "web/http_message.hpp"

namespace zeran {

// "localhost", "127.0.0.1" or "[::1]" (names in any letter case), with or
// without ":port".
bool isLoopbackHost(std::string_view host);

struct HeadContext {
  unsigned version = 11;     // 10 for HTTP/1.0, 11 for HTTP/1.1
  bool loopbackOnly = true;  // every listening address is a loopback one
  std::uint16_t port = 0;    // the port the request arrived on
};

// Why the head must be answered with 400 and the connection closed; empty
// when it may go on. Refused: a Transfer-Encoding other than exactly one
// "chunked", or one together with Content-Length; on HTTP/1.1 a missing
// Host, and on any version two of them; a Host that is not a loopback name
// while the server listens on loopback only; an absolute-form target whose
// authority is not this server (its Host, on the port the request came to).
std::optional<std::string_view> headProblem(const HttpRequest& head, const HeadContext& context);

}  // namespace zeran
