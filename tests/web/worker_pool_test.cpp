#include "web/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace zeran {
namespace {

TEST(WorkerPool, QueuesUpToItsBoundThenRefusesAndDropsTheQueueWhenDestroyed) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  std::promise<void> started;
  auto pool = std::make_unique<WorkerPool>(1, 2);
  std::function<void()> blocker = [&] {
    started.set_value();
    released.wait();
    ++ran;
  };
  ASSERT_TRUE(pool->trySubmit(blocker));
  started.get_future().wait();  // the only thread is busy now
  auto holder = std::make_shared<int>(0);
  for (int i = 0; i < 2; ++i) {
    std::function<void()> job = [&ran, holder] { ++ran; };
    EXPECT_TRUE(pool->trySubmit(job));
  }
  std::function<void()> refused = [&ran] { ++ran; };
  EXPECT_FALSE(pool->trySubmit(refused));
  EXPECT_TRUE(refused);  // left to the caller
  EXPECT_EQ(holder.use_count(), 3);
  std::thread releaser([&] { release.set_value(); });
  pool.reset();  // waits for the running job, drops the queued ones
  releaser.join();
  EXPECT_EQ(holder.use_count(), 1);
  EXPECT_GE(ran.load(), 1);
}

}  // namespace
}  // namespace zeran
