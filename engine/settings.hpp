#pragma once
// Process-wide settings the engine reads. The entry writes them once, from
// the command line, before any derivation starts; afterwards they are only
// read, so concurrent derivations need no lock.
#include <string>
#include <string_view>

namespace zeran {

inline constexpr std::string_view kDefaultDerivationSalt = "PLOVER-7-CANOPY-RIDGEWALK";

// Writes the bip39 diagnostic lines to standard output when set.
extern bool debugEnabled;

// Enters every zeran salt, byte for byte (never normalised).
extern std::string derivationSalt;

}  // namespace zeran
