#pragma once
// Headers every reply carries.
#include "web/http_message.hpp"

namespace zeran {

// "Cache-Control: no-store" (the page carries the token and replies carry
// phrases: nothing may reach a disk cache), "Referrer-Policy: no-referrer"
// (the page URL holds the token) and "X-Content-Type-Options: nosniff".
void addCommonHeaders(HttpReply& reply);

// A plain-text reply with the common headers; the body may hold a phrase.
HttpReply plainTextReply(unsigned status, SecretText body);

// The plain-text error reply: the status, the text and a line end.
HttpReply plainTextError(unsigned status, std::string_view text);

// 405 "Method not allowed" with the "Allow" header listing `allow`.
HttpReply methodNotAllowed(std::string_view allow);

}  // namespace zeran
