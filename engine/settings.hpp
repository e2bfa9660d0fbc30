#pragma once
// What the command line sets for the engine's derivations. The entry reads
// it once from the options and hands it to each derivation; nothing in the
// engine keeps a copy, so concurrent derivations and tests need no lock and
// nothing to put back.
#include <string>
#include <string_view>

namespace zeran {

inline constexpr std::string_view kDefaultDerivationSalt = "PLOVER-7-CANOPY-RIDGEWALK";

struct DerivationSettings {
  // Enters every zeran salt, byte for byte (never normalised).
  std::string derivationSalt{kDefaultDerivationSalt};
  // Writes the bip39 diagnostic lines to standard output when set.
  bool debugEnabled = false;
};

}  // namespace zeran
