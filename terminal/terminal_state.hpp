#pragma once
#include <termios.h>

#include <optional>
// The attributes of the keyboard's terminal, saved when a terminal command
// starts and put back at the end of the display, after every read without
// echo and on interrupt. The record is read and applied whole.
//
// The keyboard is standard input when it is a terminal. When it is not (the
// answers come from a pipe) but standard output is, a person is looking at
// the screen: the keyboard is then the controlling terminal (/dev/tty), so
// that the display waits for that person's Enter. With neither, there is no
// keyboard and standard input is read as it is.

namespace zeran {

bool stdinIsTerminal();

// The file descriptor keys are read from, and whether it is a terminal (a
// person pressing keys) rather than a script's pipe or file.
int keyboardFd();
bool keyboardIsTerminal();

// Finds the keyboard and records its attributes if it is a terminal;
// otherwise leaves the record unset. Called once, before any other thread
// starts.
void saveTerminalState();

// Applies the record to the keyboard at once (no draining, no discarding of
// input) if it is set. Errors are ignored.
void restoreTerminalState();

// Applies attributes to the keyboard at once, unless the interrupt handler
// has taken the terminal over; returns whether they were applied.
bool setTerminalAttributes(const termios& state);

// Called by the interrupt handler before it restores the terminal: from now
// on setTerminalAttributes does nothing, so a read without echo that starts
// at this very moment cannot turn echo off again behind the restore.
void freezeTerminalAttributes();

// Drops what was typed on the keyboard's terminal and not yet read; nothing
// when the keyboard is no terminal.
void discardTypedKeys();

// Echo off on the keyboard's terminal for the life of the object: line mode
// with its editing keys stays, the signal keys stay (Ctrl+C raises SIGINT),
// and carriage return counts as newline. With `noSuspend`, the suspend key
// (Ctrl+Z) is turned off too, so that the process is never stopped with a
// phrase on the screen; it then arrives as an ordinary character. The
// attributes found are put back at the end; the interrupt handler restores
// the saved ones on its own way out. Does nothing when the keyboard is no
// terminal.
class QuietInput {
 public:
  explicit QuietInput(bool noSuspend = false);
  ~QuietInput();
  QuietInput(const QuietInput&) = delete;
  QuietInput& operator=(const QuietInput&) = delete;

 private:
  std::optional<termios> before_;
};

}  // namespace zeran
