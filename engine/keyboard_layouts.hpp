#pragma once
// What a text typed on a Russian, Ukrainian or Greek keyboard reads as on the
// QWERTY keys the letters sit on: "йцукен" is "qwerty" typed with the other
// layout on, and an attacker tries those keys as he tries the Latin ones.
#include <optional>

#include "engine/secret.hpp"

namespace zeran {

// The text (in NFKD form, so that accented letters come split into letter and
// mark; the marks are kept) with every Cyrillic and Greek letter replaced by
// the ASCII character of its key, shifted for an upper-case letter. Nothing
// when no letter of those scripts occurs.
std::optional<SecretText> qwertyReading(std::string_view text);

}  // namespace zeran
