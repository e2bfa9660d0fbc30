#pragma once
// Ctrl+C, a termination request or a closed terminal stop the web server in
// order: the serving loop returns, the stack unwinds and every secret on it
// is wiped, and the process ends through main.
#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace zeran {

class StopOnSignals {
 public:
  // Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in
  // every thread it starts later, then starts the one thread that waits for
  // them and calls `stop` on the first. Make it before any other thread
  // exists. A signal the process was started with ignored stays ignored.
  explicit StopOnSignals(std::function<void()> stop);
  // Ends the waiting thread and restores the signal mask.
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  sigset_t waited_;
  sigset_t previousMask_;
  int wakeSignal_ = 0;  // a member of waited_, 0 when it is empty
  std::atomic<bool> finishing_{false};
  std::thread waiter_;
};

}  // namespace zeran
