#pragma once

namespace zeran {

// The validate command: the word-distribution report of the zeran scheme.
// Returns 0 even after a failure line: the report is informational.
int validateWordDistribution();

}  // namespace zeran
