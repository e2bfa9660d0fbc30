#pragma once
// The JSON body of a generate or check request, decoded straight into wiping storage.
#include <cstdint>
#include <string_view>

#include "engine/error.hpp"
#include "engine/secret.hpp"

namespace zeran {

struct WebRequest {
  SecretText Secret;      // used exactly as sent, no trimming
  SecretText Passphrase;  // empty means none
  std::int32_t Mode = 0;  // 0 zeran, 1 bip39
  std::int32_t WordCount = 0;
  SecretText Copy;  // a written copy of the phrase, for a check; empty otherwise
};

// Decodes the first JSON value of the body. Member names match without regard
// to letter case, unknown members are ignored, null keeps the current value,
// a later duplicate wins, and anything after the first value is ignored.
// Fails on an empty body, invalid JSON, a value other than an object or
// null, or a member of the wrong type (a string, fraction or exponent for an
// integer member, an integer outside 32 bits, a non-string for a string
// member). A secret or passphrase that is not UTF-8 text (an invalid byte,
// or a \u escape of a surrogate without its pair) fails with
// kSecretNotUtf8 or kPassphraseNotUtf8, once the whole value has been read
// as JSON: no byte is replaced, so the API never derives from bytes other
// than those sent (the terminal derives from the bytes typed, which only
// UTF-8 text can match). Invalid UTF-8 elsewhere is passed over.
//
// Hand-written rather than a JSON library: the secret never passes through a
// library's std::string token buffer, and the rules above are exactly these.
inline constexpr std::string_view kSecretNotUtf8 = "secret is not valid UTF-8 text";
inline constexpr std::string_view kPassphraseNotUtf8 = "passphrase is not valid UTF-8 text";

Result<WebRequest> decodeWebRequest(std::string_view body);

}  // namespace zeran
