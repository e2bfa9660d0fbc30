#include "web/access_token.hpp"

#include <array>
#include <cstdint>

#include "engine/crypto.hpp"
#include "engine/hex.hpp"
#include "web/web_response.hpp"

namespace zeran {

std::string accessToken;

Result<std::string> generateWebToken() {
  std::array<std::uint8_t, 32> raw{};
  if (auto err = randomBytes(raw)) return std::unexpected(*err);
  std::string token = toHex(raw);
  wipeMemory(raw.data(), raw.size());
  return token;
}

bool hasValidToken(const HttpRequest& request) {
  std::string presented = firstQueryValue(request.target, "token").value_or("");
  if (presented.empty()) presented = std::string(request.header("X-Access-Token").value_or(""));
  if (presented.empty() || presented.size() != accessToken.size()) return false;
  return constantTimeEquals(asBytes(presented), asBytes(accessToken));
}

std::optional<HttpReply> refuseWithoutToken(const HttpRequest& request) {
  if (hasValidToken(request)) return std::nullopt;
  return webErrorReply(401, "Unauthorized");
}

HttpHandler requireToken(HttpHandler handler) {
  return [handler = std::move(handler)](const HttpRequest& request) {
    if (auto refusal = refuseWithoutToken(request)) return std::move(*refusal);
    return handler(request);
  };
}

}  // namespace zeran
