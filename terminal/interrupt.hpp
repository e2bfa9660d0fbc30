#pragma once
// SIGINT and SIGTERM during a terminal command: an orderly exit that wipes
// the master secret and leaves the terminal usable.

namespace zeran {

// Blocks SIGINT and SIGTERM in the calling thread (and so in every thread it
// starts later) and starts the one thread that waits for them. Call before
// any other thread exists.
void setupSignalHandler();

// Runs on the signal thread: keeps standard output and standard error to
// itself until the end, erases the line, shows "^C", wipes the master
// secret, leaves the alternate screen if the display is on it, resets the
// terminal, prints the two warning lines and ends the process with status 1.
[[noreturn]] void handleInterrupt();

}  // namespace zeran
