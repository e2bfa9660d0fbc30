#pragma once
// The three handlers of the web API. The server registers them with the
// token guard where the route table asks for it.
#include <string>
#include <string_view>

#include "web/http_message.hpp"

namespace zeran {

// The values filled into the page.
inline constexpr std::string_view kAllowedChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#$%?";
inline constexpr std::string_view kTimezones =
    "Phnom Penh, Ho Chi Minh, Kuala Lumpur, Singapore, Jakarta, Hong Kong, Taipei, Manila, "
    "Shanghai, Seoul, Tokyo, Perth, Sydney, Kolkata, Dhaka, Karachi, Dubai, Riyadh, Nairobi, "
    "Istanbul, Moscow, Helsinki, Athens, Berlin, Paris, London, Reykjavik, Accra, Sao Paulo, "
    "Buenos Aires, New York, Toronto, Chicago, Denver, Los Angeles, Honolulu";

// Lets the page run its own inline script and style and its QR script from
// its own origin, talk to its own origin only, and load the web-font
// service's style sheet and fonts; nothing else (no images, frames, forms or
// plugins).
inline constexpr std::string_view kPageContentSecurityPolicy =
    "default-src 'none'; script-src 'self' 'unsafe-inline'; "
    "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
    "font-src https://fonts.gstatic.com; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The page with every placeholder replaced, in order: token, version,
// character set, city list.
std::string fillPage(std::string page);

// Any method: the embedded page, read on every request.
HttpReply handleIndex(const HttpRequest& request);

// POST only: decodes a WebRequest and derives the phrase. Every outcome after
// the method test is status 200 with a WebResponse.
HttpReply handleGenerate(const HttpRequest& request);

// The path the page loads its QR-code drawer from (the page names it too).
inline constexpr std::string_view kQrScriptPath = "/qrcode.js";

// Any method, no token: the QR-code drawer compiled into the program. It is
// public library code, the same for every user; the page loads it with an
// integrity hash, so the browser runs only this exact file.
HttpReply handleQrScript(const HttpRequest& request);

// Any method, no token: {"status":"ok","version":...}.
HttpReply handleHealth(const HttpRequest& request);

}  // namespace zeran
