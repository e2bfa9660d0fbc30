#include "terminal/interrupt.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "console/output.hpp"
#include "platform/signal_set.hpp"
#include "terminal/input.hpp"
#include "terminal/screen.hpp"
#include "terminal/session.hpp"
#include "terminal/terminal_state.hpp"

namespace zeran {

void setupSignalHandler() {
  // Blocked everywhere, the signals queue up for sigwait instead of running
  // a handler in whatever thread they hit: the exit runs as ordinary code.
  // SIGQUIT (Ctrl+\) would otherwise end the process on the spot, with the
  // phrase on the screen and nothing wiped: it gets the same orderly exit.
  const sigset_t set = signalSet({SIGINT, SIGTERM, SIGQUIT});
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // An ignored signal is dropped before sigwait could see it; a parent that
  // left SIGINT ignored must not take Ctrl+C (and the terminal reset) away.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  std::thread([set] {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    handleInterrupt();  // later signals stay blocked and unanswered
  }).detach();
}

void handleInterrupt() {
  // Every secret the command holds, so that "memory zeroed" is true: the
  // master secret, the passphrase, a written copy, the phrase, and typed or
  // piped bytes still waiting in a buffer. First of all, before any write:
  // a write may wait on a stalled terminal (Ctrl+S) or pipe, and the
  // secrets must not wait with it.
  zeroSecret(activeSecret);
  wipeLiveSecrets();
  wipeBufferedInputNow();
  // From here on only this thread writes: the display's countdown, still
  // ticking on the main thread, must not land among or below these lines
  // while the process ends. This runs as ordinary code on the signal thread
  // (sigwait), so taking a lock is safe.
  holdOutputUntilExit();
  writeRaw(screenControlEnabled ? "\r\033[K" : "\r");
  if (colorEnabled) {
    std::string line(colorRed);
    line.append("^C").append(colorReset).append("\n");
    writeRaw(line);
  } else {
    writeRaw("^C\n");
  }
  freezeTerminalAttributes();
  const bool phraseOnScreen = altScreenActive.load();
  if (altScreenSupported && phraseOnScreen) writeControl("\033[?1049l");
  resetTerminal();
  writeRaw("\r\n");
  if (colorEnabled) {
    std::string lines;
    lines.append(colorYellow).append("⚠️  Interrupted - memory zeroed").append(colorReset);
    lines.append("\n");
    lines.append(colorGreen).append("⚠️  Terminal restored").append(colorReset).append("\n");
    writeRaw(lines);
  } else {
    writeRaw("\n⚠️  Interrupted - memory zeroed\n⚠️  Terminal restored\n");
  }
  if (phraseOnScreen) warnIfPhraseInScrollback();
  // _exit rather than exit: the main flow is still running, and static
  // destructors must not pull the word list or the reader away under it.
  _exit(1);
}

}  // namespace zeran
