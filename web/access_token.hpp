#pragma once
// The access token: the only access control of the web server. Every start
// makes a new one; it leaves the process only inside the banner's URLs, the
// URL handed to the browser and the served page.
#include <optional>
#include <string>

#include "engine/error.hpp"
#include "web/http_message.hpp"

namespace zeran {

// 64 lower-case hex characters; set once before the first connection is
// accepted, read-only afterwards.
extern std::string accessToken;

// 32 bytes of the system's cryptographic random source as 64 lower-case hex
// characters, high half of each byte first.
Result<std::string> generateWebToken();

// The query parameter "token" is looked at first; only when it is absent or
// empty is the "X-Access-Token" header used, so a wrong query value with the
// right header is refused. Equal length, then a comparison whose time does
// not depend on where the texts differ.
bool hasValidToken(const HttpRequest& request);

// The guard's test on its own, for a request head whose body is not read
// yet: the 401 reply with the unauthorized reply when the request lacks the
// token, nothing when it carries it.
std::optional<HttpReply> refuseWithoutToken(const HttpRequest& request);

// The guard: runs `handler` only for requests that carry the token, and
// answers the others with 401 and the unauthorized reply.
HttpHandler requireToken(HttpHandler handler);

}  // namespace zeran
