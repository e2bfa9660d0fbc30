#pragma once
// The JSON reply of the generate endpoint and of the token guard.
#include <string>
#include <string_view>

#include "engine/secret.hpp"
#include "web/http_message.hpp"

namespace zeran {

// The members are named as in the wire format's description. Inside this
// struct `Result` and `Error` name the members, so the project's types are
// written zeran::Result and zeran::Error here.
struct WebResponse {
  bool Success = false;
  SecretText Result;  // the phrase; written only when not empty
  std::string Error;  // written only when not empty
};

// One line of compact JSON, members in the order "success", "result",
// "error", and a line end. Strings are escaped HTML-safe (<, > and & as
// \u003c, \u003e, \u0026; U+2028 and U+2029 escaped; invalid UTF-8 as
// \ufffd), so a reply can never be read as markup. The text lives in secret
// storage because it may carry a phrase.
SecretText encodeWebResponse(const WebResponse& response);

// A reply with Success false and the given error text.
SecretText encodeWebError(std::string_view error);

// A reply with the given status, "Content-Type: application/json", the
// common headers and encodeWebError(error) as its body.
HttpReply webErrorReply(unsigned status, std::string_view error);

// Appends `text` as a JSON string (quotes included) with the escaping above.
void appendJsonString(SecretText& out, std::string_view text);

}  // namespace zeran
