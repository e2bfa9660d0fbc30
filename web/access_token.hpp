#pragma once
// The access token: the only access control of the web server. Every start
// makes a new one (64 lower-case hex characters), which the server holds for
// its handlers; it leaves the process only inside the banner's URLs, the URL
// handed to the browser and the served page.
#include <optional>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "web/http_message.hpp"

namespace zeran {

// 32 bytes of the system's cryptographic random source as 64 lower-case hex
// characters, high half of each byte first.
Result<std::string> generateWebToken();

// On GET "/" (the address the banner prints) the query parameter "token" is
// looked at first; only when it is absent or empty is the "X-Access-Token"
// header used, so a wrong query value with the right header is refused.
// Every other request is judged by the header alone. Equal length, then a
// comparison whose time does not depend on where the texts differ.
bool hasValidToken(const HttpRequest& request, std::string_view accessToken);

// The guard's test on its own, for a request head whose body is not read
// yet: nothing when the request carries the token; otherwise 401 with the
// unauthorized reply, or for a browser loading a page a short page: that the
// page cannot be reloaded when no token is presented, that the link has
// expired when a token of another run is.
std::optional<HttpReply> refuseWithoutToken(const HttpRequest& request,
                                            std::string_view accessToken);

// The head check of the API routes: 403 with a JSON reply ("Forbidden") for
// a call a browser makes from another site (crossSiteProblem in
// web/request_checks.hpp, with `compareOrigin`), then the token as above.
std::optional<HttpReply> screenApiRequest(const HttpRequest& request, std::string_view accessToken,
                                          bool compareOrigin = true);

// The guard: runs `handler` only for requests that carry the token, and
// answers the others with 401 and the unauthorized reply. The token's text
// must outlive the handler.
HttpHandler requireToken(std::string_view accessToken, HttpHandler handler);

}  // namespace zeran
