#pragma once

namespace zeran {

// The validate command: statistical tests of the word mapping. Returns the
// process's exit status.
int validateWordDistribution();

}  // namespace zeran
