#pragma once
// A fixed set of threads for the slow requests (derivations) and a bounded
// queue in front of them: requests waiting their turn hold a queue entry,
// never a thread of their own, and beyond the bound they are turned away.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zeran {

class WorkerPool {
 public:
  // Starts `threads` threads at once (at least one).
  WorkerPool(std::size_t threads, std::size_t maxQueued);
  // Drops the jobs still queued, then waits for those already running.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues the job; false, leaving the job untouched, when `maxQueued` jobs
  // already wait for a thread.
  bool trySubmit(std::function<void()>& job);

 private:
  void work();

  const std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zeran
