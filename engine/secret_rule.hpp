#pragma once
#include <string_view>

#include "engine/error.hpp"

namespace zeran {

// The rule every master secret must meet, applied to the text as typed
// (before normalisation): at least 8 bytes, and not ASCII digits only.
MaybeError validateSecret(std::string_view secret);

}  // namespace zeran
