#pragma once
// Threads for the slow requests (derivations) and a bounded queue in front
// of them. A thread is started when a job finds none idle, up to a bound,
// and then kept; beyond the bound jobs wait in the queue, holding a queue
// entry, never a thread of their own, and beyond the queue's bound they are
// turned away.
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
  // Up to `threads` threads (at least one), started as jobs need them.
  WorkerPool(std::size_t threads, std::size_t maxQueued);
  // Drops the jobs still queued, then waits for those already running.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Hands the job to an idle thread or a new one; when every thread is busy
  // and no more may start, queues it. False, leaving the job untouched, when
  // `maxQueued` jobs already wait for a thread.
  bool trySubmit(std::function<void()>& job);

 private:
  void work();

  const std::size_t maxThreads_;
  const std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;      // threads waiting for a job
  std::size_t starting_ = 0;  // threads started that have not yet looked for one
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zeran
