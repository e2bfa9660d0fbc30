#pragma once
// The per-run page key. The server writes it into the page it serves and
// sends it nowhere else. Loopback ports are shared with every local program,
// so once this server stops, whatever takes its port next receives the
// page's requests: the key lets the page tell this server from that program.
// Before it sends a secret the page asks for a MAC over a fresh nonce, and it
// shows a phrase only from a reply that carries a MAC it can check.
#include <string_view>

#include "engine/error.hpp"
#include "engine/secret.hpp"
#include "web/http_message.hpp"

namespace zeran {

// Request header: 64 lower-case hex characters the page draws afresh for each
// request.
inline constexpr std::string_view kPageNonceHeader = "X-Page-Nonce";
// Reply header: HMAC-SHA256(page key, nonce text followed by the reply body)
// as 64 lower-case hex characters.
inline constexpr std::string_view kPageMacHeader = "X-Page-Mac";
// Where the page proves, before it sends a secret, that it still talks to
// this server.
inline constexpr std::string_view kPageProofPath = "/api/page-proof";

// Draws the key from the random source. Called once before serving starts;
// read-only afterwards.
MaybeError generatePageKey();

// The key as 64 lower-case hex characters (empty before generatePageKey).
SecretText pageKeyHex();

// When the request carries a well-formed nonce, adds the MAC header computed
// over the reply's body as it stands; otherwise leaves the reply as it is, so
// clients that do not ask see no change.
void signForPage(const HttpRequest& request, HttpReply& reply);

// POST with a nonce: 200, an empty body and the MAC header, which only a
// holder of the key can compute. Other methods get 405, a missing or
// malformed nonce 400. Runs behind the token guard.
HttpReply handlePageProof(const HttpRequest& request);

}  // namespace zeran
