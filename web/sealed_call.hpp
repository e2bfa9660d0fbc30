#pragma once
// Sealed calls: how the page sends a secret and how the server answers it.
// Loopback ports are shared with every local program, and a page outlives
// the server that served it, so neither the request nor the reply may mean
// anything to a program that is not this server and does not hold the
// page's key (web/page_key.hpp).
//
// For each call the page draws a 32-byte nonce and derives two keys with
// HKDF-SHA256 from its page key, the nonce as the salt and an info text that
// names the direction and the path:
//   request key = HKDF(page key, nonce, "zeran sealed call request " + path)
//   reply key   = HKDF(page key, nonce, "zeran sealed call reply " + path)
// The request body is IV (12 random bytes) || AES-256-GCM(request key, IV,
// the call's own body); the headers carry the token, the page id and the
// nonce in hex. The reply body is IV (12 random bytes, drawn by the server)
// || AES-256-GCM(reply key, IV, envelope), where the envelope is the JSON
// object {"status":N,"headers":{...},"body":"..."}: the status, every header
// and the body of the reply the handler gave, names of headers in lower
// case. The outer reply is always 200 with an opaque body, so a port holder
// sees the lengths, the path and the page id, and nothing else: no secret,
// no phrase, no status, no warning. A reply it makes up, or one of this
// server to another call, fails the page's tag check.
//
// Only a call that opens under a live page key gets a sealed reply; every
// other one is refused in the clear and unsigned, so the server is no
// oracle for anyone without the key.
#include <string>
#include <string_view>

#include "web/http_message.hpp"
#include "web/page_key.hpp"

namespace zeran {

inline constexpr std::string_view kPageIdHeader = "X-Page-Id";
inline constexpr std::string_view kPageNonceHeader = "X-Page-Nonce";
inline constexpr std::string_view kSealedContentType = "application/octet-stream";
inline constexpr std::string_view kRequestKeyInfo = "zeran sealed call request ";
inline constexpr std::string_view kReplyKeyInfo = "zeran sealed call reply ";

// The client a request is accounted to for its fair share of connections
// and derivations: "page:" and the page id for a request that names a live
// page, "token" for any other request with the token, empty for a request
// without it. `hasToken` is whether the request carries the token.
std::string clientOf(const HttpRequest& head, bool hasToken, PageKeys& keys = pageKeys());

// The handler of a route whose calls carry a secret. A request that names a
// page (the page id header) is opened with that page's key: the inner
// handler gets the request with the opened body and the page as its client,
// and its reply goes back sealed. An unknown page gets 401, a malformed or
// forged call 400, both in the clear. A request that names no page (a
// direct API call with the token) passes to the inner handler unchanged.
HttpHandler sealedCalls(std::string path, HttpHandler inner, PageKeys& keys = pageKeys());

}  // namespace zeran
