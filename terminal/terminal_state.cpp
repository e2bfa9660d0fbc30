#include "terminal/terminal_state.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <mutex>
#include <optional>

namespace zeran {

namespace {

// Written once by saveTerminalState before the signal task starts; read-only
// afterwards, so the signal task reads them without a lock.
std::optional<termios> savedTerminalState;
int keyboard = STDIN_FILENO;
bool keyboardTerminal = false;

std::mutex attributesMutex;
bool attributesFrozen = false;

// The controlling terminal, when standard input is not a terminal and
// standard output is; -1 when there is none (a process without one, as
// under setsid or a service manager).
int openControllingTerminal() {
  if (isatty(STDIN_FILENO) == 1 || isatty(STDOUT_FILENO) != 1) return -1;
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (isatty(fd) != 1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

int keyboardFd() { return keyboard; }

bool keyboardIsTerminal() { return keyboardTerminal; }

void saveTerminalState() {
  if (const int tty = openControllingTerminal(); tty >= 0) keyboard = tty;
  keyboardTerminal = isatty(keyboard) == 1;
  termios state{};
  if (keyboardTerminal && tcgetattr(keyboard, &state) == 0) savedTerminalState = state;
}

void restoreTerminalState() {
  if (savedTerminalState && keyboardTerminal) {
    (void)tcsetattr(keyboard, TCSANOW, &*savedTerminalState);
  }
}

bool setTerminalAttributes(const termios& state) {
  std::lock_guard lock(attributesMutex);
  if (attributesFrozen) return false;
  return tcsetattr(keyboard, TCSANOW, &state) == 0;
}

void freezeTerminalAttributes() {
  std::lock_guard lock(attributesMutex);
  attributesFrozen = true;
}

void discardTypedKeys() {
  if (keyboardTerminal) (void)tcflush(keyboard, TCIFLUSH);
}

QuietInput::QuietInput(bool noSuspend) {
  termios before{};
  if (!keyboardTerminal || tcgetattr(keyboard, &before) != 0) return;
  termios quiet = before;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;
  if (noSuspend) quiet.c_cc[VSUSP] = _POSIX_VDISABLE;
  if (setTerminalAttributes(quiet)) before_ = before;
}

QuietInput::~QuietInput() {
  if (before_) setTerminalAttributes(*before_);
}

}  // namespace zeran
