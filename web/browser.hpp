#pragma once
#include <string_view>

#include "engine/error.hpp"

namespace zeran {

// Starts "xdg-open" with the URL as its only argument, without a shell, and
// returns once the child has started; it is never waited for by the caller
// (a detached thread reaps it so no zombie is left). The child's standard
// streams go to /dev/null. Fails when the command cannot be started.
MaybeError openBrowser(std::string_view url);

}  // namespace zeran
