#pragma once
// What a text typed on a Russian, Ukrainian or Greek keyboard reads as on the
// QWERTY keys the letters sit on: "йцукен" is "qwerty" typed with the other
// layout on, and an attacker tries those keys as he tries the Latin ones.
#include <optional>

#include "engine/secret.hpp"

namespace zeran {

// The text with every Cyrillic and Greek letter replaced by the ASCII
// character of its key, shifted for an upper-case letter; other characters
// are kept. Letters NFKD splits ("й" into "и" and a breve) are read whole,
// since they have keys of their own. Nothing when no letter of those scripts
// occurs.
std::optional<SecretText> qwertyReading(std::string_view text);

}  // namespace zeran
