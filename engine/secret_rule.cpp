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
  for (const CodePoint cp : CodePoints(secret)) {
    if (cp.value < U'0' || cp.value > U'9') return std::nullopt;
  }
  return Error("secret cannot be numbers only - please include letters or symbols");
}

}  // namespace zeran
