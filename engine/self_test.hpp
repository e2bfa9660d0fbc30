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

// runSelfTest once per process; later calls return the cached outcome. Only
// test builds of the program name a check in `forceFailure` (to show the
// refusal); the first call decides.
MaybeError ensureSelfTestPassed(std::string_view forceFailure = {});

}  // namespace zeran
