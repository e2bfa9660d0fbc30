#include "web/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace zeran {
namespace {

TEST(WorkerPool, QueuesUpToItsBoundThenRefusesAndDropsTheQueueWhenDestroyed) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::atomic<int> ran{0};
  auto pool = std::make_unique<WorkerPool>(1, 2);
  std::function<void()> blocker = [&] {
    started.set_value();
    released.wait();
    ++ran;
  };
  ASSERT_TRUE(pool->trySubmit(blocker));
  started.get_future().wait();  // the only thread is busy now

  // The queued jobs share one witness, which tells when the last of them is
  // destroyed: while the blocker holds the only thread, only dropping can
  // destroy them.
  std::promise<void> queueDropped;
  std::future<void> dropped = queueDropped.get_future();
  {
    const std::shared_ptr<void> witness(nullptr, [&](void*) { queueDropped.set_value(); });
    for (int i = 0; i < 2; ++i) {
      std::function<void()> job = [&ran, witness] { ++ran; };
      EXPECT_TRUE(pool->trySubmit(job));
    }
    std::function<void()> refused = [&ran, witness] { ++ran; };
    EXPECT_FALSE(pool->trySubmit(refused));
    EXPECT_TRUE(refused);  // left to the caller
  }

  // The running job ends only once the destructor has dropped the queue:
  // were it to end first, the thread could take a queued job.
  std::future_status droppedInTime = std::future_status::timeout;
  std::thread releaser([&] {
    droppedInTime = dropped.wait_for(std::chrono::seconds(10));
    release.set_value();
  });
  pool.reset();  // drops the queued jobs, then waits for the running one
  releaser.join();
  EXPECT_EQ(droppedInTime, std::future_status::ready) << "the queued jobs were not dropped";
  EXPECT_EQ(ran.load(), 1) << "only the running job may run";
}

// A job that finds every thread busy gets a new one up to the bound, so
// jobs blocked on something else (derivations waiting for a slot) never keep
// a quick one waiting while the bound allows a thread for it.
TEST(WorkerPool, StartsAThreadForAJobThatFindsNoneIdle) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  WorkerPool pool(3, 0);
  for (int i = 0; i < 3; ++i) {
    std::function<void()> job = [&] {
      ++running;
      released.wait();
    };
    ASSERT_TRUE(pool.trySubmit(job)) << i;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (running.load() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(running.load(), 3);
  std::function<void()> beyond = [] {};
  EXPECT_FALSE(pool.trySubmit(beyond));
  release.set_value();
}

// A job handed to a thread that is still starting does not count against
// the queue: submitted right after it, the next job still gets its place.
TEST(WorkerPool, AJobForAStartingThreadTakesNoPlaceInTheQueue) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  {
    WorkerPool pool(1, 1);
    std::function<void()> first = [&] {
      released.wait();
      ++ran;
    };
    std::function<void()> second = [&] { ++ran; };
    std::function<void()> third = [&] { ++ran; };
    ASSERT_TRUE(pool.trySubmit(first));
    EXPECT_TRUE(pool.trySubmit(second));
    release.set_value();
    // The third may find the queue full or not, depending on timing; only
    // the first two are certain.
    pool.trySubmit(third);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ran.load() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_GE(ran.load(), 2);
}

}  // namespace
}  // namespace zeran
