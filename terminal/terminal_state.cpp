#include "terminal/terminal_state.hpp"

#include <termios.h>
#include <unistd.h>

#include <mutex>
#include <optional>

namespace zeran {

namespace {

// Written once by saveTerminalState before the signal task starts; read-only
// afterwards, so the signal task reads it without a lock.
std::optional<termios> savedTerminalState;

std::mutex attributesMutex;
bool attributesFrozen = false;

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

bool setTerminalAttributes(const termios& state) {
  std::lock_guard lock(attributesMutex);
  if (attributesFrozen) return false;
  return tcsetattr(STDIN_FILENO, TCSANOW, &state) == 0;
}

void freezeTerminalAttributes() {
  std::lock_guard lock(attributesMutex);
  attributesFrozen = true;
}

QuietInput::QuietInput() {
  termios before{};
  if (!stdinIsTerminal() || tcgetattr(STDIN_FILENO, &before) != 0) return;
  termios quiet = before;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;
  if (setTerminalAttributes(quiet)) before_ = before;
}

QuietInput::~QuietInput() {
  if (before_) setTerminalAttributes(*before_);
}

}  // namespace zeran
