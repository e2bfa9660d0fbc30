#include "web/access_token.hpp"

#include <array>
#include <cstdint>

#include "engine/crypto.hpp"
#include "engine/hex.hpp"
#include "web/link_pages.hpp"
#include "web/request_checks.hpp"
#include "web/web_response.hpp"

namespace zeran {

Result<std::string> generateWebToken() {
  std::array<std::uint8_t, 32> raw{};
  if (auto err = randomBytes(raw)) return std::unexpected(*err);
  std::string token = toHex(raw);
  wipeMemory(raw.data(), raw.size());
  return token;
}

namespace {

// The token the request presents, right or wrong, or "" for none. Only the
// page's address may carry it in the query: a URL with it elsewhere could be
// posted to by any web site that learns it.
std::string presentedToken(const HttpRequest& request) {
  std::string presented;
  if (request.method == "GET" && requestPath(request.target) == "/") {
    presented = firstQueryValue(request.target, "token").value_or("");
  }
  if (presented.empty()) presented = std::string(request.header("X-Access-Token").value_or(""));
  return presented;
}

}  // namespace

bool hasValidToken(const HttpRequest& request, std::string_view accessToken) {
  const std::string presented = presentedToken(request);
  if (presented.empty() || presented.size() != accessToken.size()) return false;
  return constantTimeEquals(asBytes(presented), asBytes(accessToken));
}

std::optional<HttpReply> refuseWithoutToken(const HttpRequest& request,
                                            std::string_view accessToken) {
  if (hasValidToken(request, accessToken)) return std::nullopt;
  // No token at all is a reload or a discarded tab of this run (the page
  // drops the token from its address as it loads); a wrong one is a link
  // kept from an earlier run.
  if (isNavigation(request)) {
    return presentedToken(request).empty() ? pageCannotBeReloaded() : linkExpiredPage();
  }
  return webErrorReply(401, "Unauthorized");
}

std::optional<HttpReply> screenApiRequest(const HttpRequest& request, std::string_view accessToken,
                                          bool compareOrigin) {
  if (crossSiteProblem(request, compareOrigin)) return webErrorReply(403, "Forbidden");
  return refuseWithoutToken(request, accessToken);
}

HttpHandler requireToken(std::string_view accessToken, HttpHandler handler) {
  return [accessToken, handler = std::move(handler)](const HttpRequest& request) {
    if (auto refusal = refuseWithoutToken(request, accessToken)) return std::move(*refusal);
    return handler(request);
  };
}

}  // namespace zeran
