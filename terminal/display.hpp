#pragma once
// The batched display: the phrase three words at a time, on the alternate
// screen when colour is on, each batch waiting for Enter or 18 seconds of
// idleness. It never ends the process and never reports an error.
#include <chrono>
#include <cstddef>
#include <string_view>

#include "engine/modes.hpp"

namespace zeran {

// How a display ended: with every batch shown (the final one acknowledged,
// or left to time out), or before the final batch was reached, by an idle
// time-out or the end of the keyboard's input. The words of batches from
// `batchesShown` on were never on the screen.
struct DisplayEnd {
  bool complete;
  std::size_t batchesShown;
  std::size_t batches;
};

// `second` is the length of one countdown second: one second in the
// program; a test build of the binary shortens it so that a time-out takes
// moments.
DisplayEnd displayMnemonicInteractive(std::string_view phrase, Mode mode,
                                      std::chrono::milliseconds second = std::chrono::seconds(1));

}  // namespace zeran
