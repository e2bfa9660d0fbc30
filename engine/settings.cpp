/*
 * Holds the process-wide debug flag, off, and derivation salt, at default.
 */
#include "engine/settings.hpp"

namespace zeran {

bool debugEnabled = false;
std::string derivationSalt{kDefaultDerivationSalt};

}  // namespace zeran
