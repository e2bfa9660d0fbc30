#include "web/stop_signals.hpp"

#include <pthread.h>

namespace zeran {

StopOnSignals::StopOnSignals(std::function<void()> stop) {
  sigemptyset(&waited_);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    // Blocked, even an ignored signal would reach sigwait: leave those out.
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&waited_, signal);
    if (wakeSignal_ == 0) wakeSignal_ = signal;
  }
  pthread_sigmask(SIG_BLOCK, &waited_, &previousMask_);
  if (wakeSignal_ == 0) return;
  waiter_ = std::thread([this, stop = std::move(stop)] {
    int signal = 0;
    while (sigwait(&waited_, &signal) != 0) {
    }
    if (!finishing_) stop();
  });
}

StopOnSignals::~StopOnSignals() {
  if (waiter_.joinable()) {
    finishing_ = true;
    // Wakes the waiter if no signal came; harmless if it has returned.
    pthread_kill(waiter_.native_handle(), wakeSignal_);
    waiter_.join();
  }
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace zeran
