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

}  // namespace
}  // namespace zeran
