#pragma once
// Signal sets for masks, sigwait and a child's default dispositions.
#include <signal.h>

#include <initializer_list>

namespace zeran {

inline sigset_t signalSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  return set;
}

}  // namespace zeran
