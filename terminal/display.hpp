#pragma once
// The batched display: the phrase three words at a time, on the alternate
// screen when colour is on, each batch waiting for Enter or 18 seconds of
// idleness. It never ends the process and never reports an error.
#include <chrono>
#include <string_view>

namespace zeran {

void displayMnemonicInteractive(std::string_view phrase);

// The length of one countdown second. Always one second in the program; a
// test build of the binary shortens it so that a time-out takes moments.
extern std::chrono::milliseconds displayTick;

}  // namespace zeran
