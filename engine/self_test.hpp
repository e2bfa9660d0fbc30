#pragma once
// Known-answer checks of every primitive on the derivation path and of the
// embedded data, run once before the first derivation of a process. A
// miscompiled or corrupted build would otherwise hand out a wrong phrase
// that the user discovers only when the backup fails to restore.
#include <string_view>

#include "engine/error.hpp"

namespace zeran {

// Runs every check, in order, and returns the first that fails as an error
// whose message names the check ("Argon2id", "word list", ...). A check named
// in `forceFailure` fails on purpose (for tests).
MaybeError runSelfTest(std::string_view forceFailure = {});

// runSelfTest once per process; later calls return the cached outcome.
MaybeError ensureSelfTestPassed();

// For test programs only (the shipped program never calls it): the check of
// that name fails on purpose in ensureSelfTestPassed, to show the refusal.
// Call before any thread starts and before the first derivation.
void forceSelfTestFailure(std::string_view check);

}  // namespace zeran
