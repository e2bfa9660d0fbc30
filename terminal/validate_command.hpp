#pragma once
#include "terminal/checks/word_distribution.hpp"

namespace zeran {

// The validate command: the word-distribution report of the zeran scheme.
// Returns 0 even after a failure line: the report is informational. The
// derivation is the scheme's own (deriveTestPhrase); a test build may hand in
// a faster one.
int validateWordDistribution(const TestPhraseDeriver& derive);

}  // namespace zeran
