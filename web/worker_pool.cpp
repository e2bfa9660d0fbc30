#include "web/worker_pool.hpp"

#include <algorithm>

namespace zeran {

WorkerPool::WorkerPool(std::size_t threads, std::size_t maxQueued)
    : maxThreads_(std::max<std::size_t>(threads, 1)), maxQueued_(maxQueued) {
  threads_.reserve(maxThreads_);
}

WorkerPool::~WorkerPool() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  changed_.notify_all();
  // The dropped jobs are destroyed outside the lock: what they hold (a
  // request with its secret) is wiped on the way.
  dropped.clear();
  // No thread starts once stopping_ is set, so threads_ no longer changes.
  for (std::thread& thread : threads_) thread.join();
}

bool WorkerPool::trySubmit(std::function<void()>& job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    // Every job already queued goes to a thread that is idle or starting
    // before this one; those beyond them wait for a thread.
    const std::size_t takers = idle_ + starting_;
    const bool threadFree = takers > queue_.size();
    if (!threadFree && threads_.size() < maxThreads_) {
      queue_.push_back(std::move(job));
      ++starting_;
      threads_.emplace_back([this] { work(); });
      return true;
    }
    if (!threadFree && queue_.size() - takers >= maxQueued_) return false;
    queue_.push_back(std::move(job));
  }
  changed_.notify_one();
  return true;
}

void WorkerPool::work() {
  bool started = false;
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // A new thread stops counting as starting as it counts as idle.
      if (!started) --starting_;
      started = true;
      ++idle_;
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace zeran
