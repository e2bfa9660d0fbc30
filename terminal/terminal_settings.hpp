#pragma once
// What the entry hands to every terminal command: the settings read once
// from the command line, and the seams a test build of the program sets.
#include <chrono>
#include <string_view>

#include "engine/settings.hpp"

namespace zeran {

struct TerminalSettings {
  DerivationSettings derivation;
  // The length of one countdown second of the batched display: one second
  // but in a test build, where an idle time-out then takes moments.
  std::chrono::milliseconds displayTick{std::chrono::seconds(1)};
  // The self-test check that fails on purpose, to show the refusal; only a
  // test build names one.
  std::string_view failSelfTest;
};

}  // namespace zeran
