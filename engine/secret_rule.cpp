#include "engine/secret_rule.hpp"

#include <string>

#include "engine/modes.hpp"
#include "engine/unicode.hpp"

namespace zeran {

MaybeError validateSecret(std::string_view secret) {
  // Bytes, not characters: four two-byte letters pass, seven ASCII ones fail.
  if (secret.size() < static_cast<std::size_t>(minSecretLength)) {
    return Error("secret must be at least " + std::to_string(minSecretLength) + " characters");
  }
  // Only ASCII digits count as digits; full-width or Arabic-Indic digits (and
  // invalid bytes, read as U+FFFD) make the secret acceptable.
  std::size_t pos = 0;
  while (pos < secret.size()) {
    std::size_t len = 0;
    char32_t cp = decodeUtf8(secret, pos, len);
    if (cp < U'0' || cp > U'9') return std::nullopt;
    pos += len;
  }
  return Error("secret cannot be numbers only - please include letters or symbols");
}

}  // namespace zeran
