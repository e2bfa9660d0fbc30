#include "terminal/terminal_state.hpp"

#include <termios.h>
#include <unistd.h>

#include <optional>

namespace zeran {

namespace {

// Written once by saveTerminalState before the signal task starts; read-only
// afterwards, so the signal task reads it without a lock.
std::optional<termios> savedTerminalState;

}  // namespace

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void saveTerminalState() {
  termios state{};
  if (stdinIsTerminal() && tcgetattr(STDIN_FILENO, &state) == 0) savedTerminalState = state;
}

void restoreTerminalState() {
  if (savedTerminalState && stdinIsTerminal()) {
    (void)tcsetattr(STDIN_FILENO, TCSANOW, &*savedTerminalState);
  }
}

}  // namespace zeran
