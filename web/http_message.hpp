#pragma once
// The request and reply the handlers see, independent of the HTTP layer, so
// that handlers and the token guard can be tested without a socket.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/secret.hpp"

namespace zeran {

struct HttpRequest {
  std::string method;  // as sent, e.g. "POST"
  std::string target;  // as sent, path and query
  std::vector<std::pair<std::string, std::string>> headers;
  SecretText body;            // empty when the body was refused
  bool bodyTooLarge = false;  // the body exceeded kMaxRequestBody and was not read
  // Who the request is accounted to for its fair share (web/sealed_call.hpp:
  // clientOf); empty when it carries no token.
  std::string client;

  // The first value of a header, names matched without regard to case.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpReply {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  SecretText body;  // may carry a phrase

  void set(std::string_view name, std::string_view value);
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

// Request bodies above this size are refused without being read.
inline constexpr std::size_t kMaxRequestBody = 64 * 1024;

// The path of a request target: the part before "?", percent-decoded; the
// scheme (in any letter case) and authority of an absolute target are
// dropped.
std::string requestPath(std::string_view target);

// The first value of a query parameter of a request target, decoded as a
// form value ("+" is a space). Pairs with a bad escape or a ";" are passed
// over. Empty when the parameter is absent.
std::optional<std::string> firstQueryValue(std::string_view target, std::string_view key);

}  // namespace zeran
