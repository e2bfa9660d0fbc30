#pragma once
// What the handlers of one server share. The server fills it in before it
// accepts the first connection; afterwards it is only read, so the workers
// and the I/O thread need no lock.
#include <string>

#include "engine/error.hpp"
#include "engine/settings.hpp"

namespace zeran {

struct WebState {
  // The salt and debug flag of every phrase the server derives.
  DerivationSettings derivation;
  // 64 lower-case hex characters (web/access_token.hpp).
  std::string accessToken;
  // The self-test's outcome, run once before serving: no phrase comes from a
  // build that fails its known answers, and "/health" says so.
  MaybeError selfTest;
};

}  // namespace zeran
