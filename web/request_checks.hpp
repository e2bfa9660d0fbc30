#pragma once
// Checks on a request head, made before any route runs or any body is read:
// message framing (so that no body can be read as a second request) and the
// names the server answers to (so that a web page under another name,
// rebound to a loopback address, cannot reach the API).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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
  // Loopback hosts besides the names above that the server listens on by
  // address ("127.0.0.2"), so that the URL it prints for them is answered.
  std::span<const std::string> otherLoopbackHosts;
};

// The head must be answered with 400 and the connection closed. Refused: a Transfer-Encoding other
// than exactly one "chunked", or one together with Content-Length; on HTTP/1.1 a missing Host, and
// on any version two of them; while the server listens on loopback only, a missing Host on HTTP/1.0
// too, and a Host that is not a loopback name of this server on the port the request came to (a
// page of another local server must not reach this one by rebinding its name); an absolute-form
// target whose authority is not this server (its Host, on the port the request came to).
bool headRefused(const HttpRequest& head, const HeadContext& context);

// Why an API request must be refused with 403 as a call from another site;
// empty when it may go on. A browser names the page that makes a call: an
// "Origin" that is not this server (its authority differs from the Host),
// or "Sec-Fetch-Site" of "cross-site" or "same-site" (another port of the
// same host counts as the same site), is refused. Clients that send neither
// header (scripts, curl) pass. Behind a reverse proxy the Host names the
// proxy's upstream rather than the page's origin, so `compareOrigin` is off
// there and Sec-Fetch-Site alone decides.
std::optional<std::string_view> crossSiteProblem(const HttpRequest& head,
                                                 bool compareOrigin = true);

}  // namespace zeran
