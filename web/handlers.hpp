#pragma once
// The handlers of the web API. The server registers them with the
// token guard where the route table asks for it, each with the server's
// state (web/web_state.hpp), which outlives them.
#include <string>
#include <string_view>

#include "engine/secret.hpp"
#include "web/http_message.hpp"
#include "web/page_key.hpp"
#include "web/web_state.hpp"

namespace zeran {

// The values filled into the page.
inline constexpr std::string_view kAllowedChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#$%?";
inline constexpr std::string_view kTimezones =
    "Phnom Penh, Ho Chi Minh, Kuala Lumpur, Singapore, Jakarta, Hong Kong, Taipei, Manila, "
    "Shanghai, Seoul, Tokyo, Perth, Sydney, Kolkata, Dhaka, Karachi, Dubai, Riyadh, Nairobi, "
    "Istanbul, Moscow, Helsinki, Athens, Berlin, Paris, London, Reykjavik, Accra, Sao Paulo, "
    "Buenos Aires, New York, Toronto, Chicago, Denver, Los Angeles, Honolulu";

// Lets the page run its own inline script and style, load its scripts and
// fonts from its own origin and talk to its own origin only; nothing else
// (no other origin, no images, frames, forms or plugins).
inline constexpr std::string_view kPageContentSecurityPolicy =
    "default-src 'none'; script-src 'self' 'unsafe-inline'; style-src 'unsafe-inline'; "
    "font-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The page with every placeholder replaced: token, version, character set,
// city list, and the page's own id and key (web/page_key.hpp). The result
// lives in secret storage because it carries the page key.
SecretText fillPage(std::string_view page, std::string_view accessToken, const IssuedPageKey& key);

// Any method: the embedded page, read on every request, with the server's
// token and a key of its own issued from pageKeys().
HttpReply handleIndex(const WebState& state, const HttpRequest& request);

// On a successful generate reply whose secret and passphrase could be
// guessed within a century: the warning text (engine/secret_strength.hpp),
// plain ASCII. The JSON body keeps its fixed form; the page shows this with
// the phrase.
inline constexpr std::string_view kSecretWarningHeader = "X-Secret-Warning";

// POST only: decodes a WebRequest and derives the phrase. Every outcome after
// the method test is status 200 with a WebResponse, except a zeran request
// of a client that already has its share of derivations in the gate, or that
// finds the waiting room full: 503 (busyReply). The route seals it for the
// page (web/sealed_call.hpp); the request's client is the one its
// derivation counts against. A build that failed the self-test derives
// nothing: the reply names the failed check.
HttpReply handleGenerate(const WebState& state, const HttpRequest& request);

// POST only: the request of generate with the member "copy", a written copy
// of the phrase. Refused as generate refuses, the gate included; otherwise
// 200 with how the copy compares (engine/copy_comparison.hpp), one line of
// JSON: {"success":true,"match":bool,"copyWords":n,"phraseWords":n,
// "missingWord":n,"extraWord":n,"notListWords":[n...],"typedAs":["..."],
// "differ":[n...],"swapped":[[n,n]...],"mostDiffer":bool}. Word numbers count
// from 1, 0 is none; "typedAs" holds the copy's own words that are no list
// word. Nothing of the derived phrase is in it.
HttpReply handleCheck(const WebState& state, const HttpRequest& request);

// 503 with "Server busy - try again shortly": a slow request turned away at
// once rather than left waiting with no end in sight.
HttpReply busyReply();

// Any method, no token: {"status":"ok","version":...}, or "self-test
// failed" for the status when the start-up self-test failed. It only reads
// the outcome: the self-test never runs on the thread that serves sockets.
HttpReply handleHealth(const WebState& state, const HttpRequest& request);

}  // namespace zeran
