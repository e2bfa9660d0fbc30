#pragma once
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

}  // namespace zeran
