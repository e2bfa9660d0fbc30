#pragma once
#include <termios.h>

#include <optional>
// The attributes of standard input's terminal, saved when a terminal command
// starts and put back at the end of the display, after every read without
// echo and on interrupt. The record is read and applied whole.

namespace zeran {

bool stdinIsTerminal();

// Records the attributes of standard input if it is a terminal; otherwise
// leaves the record unset. Called once, before any other thread starts.
void saveTerminalState();

// Applies the record to standard input at once (no draining, no discarding
// of input) if it is set and standard input is a terminal. Errors are ignored.
void restoreTerminalState();

// Applies attributes to standard input at once, unless the interrupt handler
// has taken the terminal over; returns whether they were applied.
bool setTerminalAttributes(const termios& state);

// Called by the interrupt handler before it restores the terminal: from now
// on setTerminalAttributes does nothing, so a read without echo that starts
// at this very moment cannot turn echo off again behind the restore.
void freezeTerminalAttributes();

// Echo off on standard input's terminal for the life of the object: line
// mode with its editing keys stays, the signal keys stay (Ctrl+C raises
// SIGINT), and carriage return counts as newline. The attributes found are
// put back at the end; the interrupt handler restores the saved ones on its
// own way out. Does nothing when standard input is not a terminal.
class QuietInput {
 public:
  QuietInput();
  ~QuietInput();
  QuietInput(const QuietInput&) = delete;
  QuietInput& operator=(const QuietInput&) = delete;

 private:
  std::optional<termios> before_;
};

}  // namespace zeran
