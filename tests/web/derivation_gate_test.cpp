/*
 * Tests how many derivations may run at once and the gate that holds them to that number. The
 * first table checks `derivationLimit` against processor counts and available memory. The gate
 * tests start threads that each hold a pass. `Holder` threads also name a client, append their
 * outcome to a shared list under a mutex, and report admission through a promise. Each then keeps
 * its pass until released. `waitUntil` polls the gate's `waiting()` count or the list size, so
 * each step begins only once the gate has queued or admitted the one before it.
 */
#include "web/derivation_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zeran {
namespace {

// 2^20 = 1048576 bytes, so the memory column reads in MiB.
constexpr std::uint64_t kMiB = 1ull << 20;

TEST(DerivationLimit, ProcessorsAndMemory) {
  struct Case {
    unsigned processors;
    std::uint64_t available;
    int want;
  };
  // The rows never expect fewer than one slot, even with no processors or no memory. Memory can
  // also cap the limit below what the processors would allow: 16 processors give 4 with 100000 MiB
  // but only 2 with 1100 MiB.
  const Case cases[] = {
      {2, 24000 * kMiB, 1},
      {4, 24000 * kMiB, 1},
      {8, 16000 * kMiB, 2},
      {16, 100000 * kMiB, 4},
      {8, 600 * kMiB, 1},
      {16, 1100 * kMiB, 2},
      {1, 0, 1},
      {0, 0, 1},
  };
  for (const auto& c : cases) {
    // The trace names the failing row by processors and whole MiB, since the expected count alone
    // does not identify it.
    SCOPED_TRACE(std::to_string(c.processors) + " processors, " +
                 std::to_string(c.available / kMiB) + " MiB");
    EXPECT_EQ(derivationLimit(c.processors, c.available), c.want);
  }
}

TEST(DerivationGate, NeverAdmitsMoreThanItsSlots) {
  DerivationGate gate(2);
  std::atomic<int> inside{0};
  std::atomic<int> peak{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // The pass is held for the whole lambda and leaves the gate when the lambda returns.
      DerivationGate::Pass pass(gate);
      const int now = ++inside;
      int seen = peak.load();
      // The peak is raised to `now` only if no other thread has stored a higher value. On failure,
      // `compare_exchange_weak` reloads `seen`, and the loop stops once the peak is at least
      // `now`.
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      // The sleep keeps passes overlapping, so a third admission would show up in the peak.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --inside;
    });
  }
  for (auto& t : threads) t.join();
  // Exactly 2 proves that both slots were used as well as that none were exceeded.
  EXPECT_EQ(peak.load(), 2);
}

// Holds a pass of `client` on a thread of its own until released, and says
// when (and whether) it got in.
class Holder {
 public:
  // `client` is captured by copy because the parameter dies with the constructor. `gate`, `order`
  // and `orderMutex` are captured by reference and must outlive the Holder. `thread_` is declared
  // last, so both promises exist before the thread can touch them.
  Holder(DerivationGate& gate, std::string client, std::vector<std::string>& order,
         std::mutex& orderMutex)
      : thread_([&, client] {
          DerivationGate::Pass pass(gate, client);
          {
            const std::lock_guard lock(orderMutex);
            order.push_back(pass.admitted() ? client : "refused " + client);
          }
          // The promise is set only after the list entry is written, so a test that sees the
          // decision also sees the entry.
          decided_.set_value(pass.admitted());
          release_.get_future().wait();
        }) {}
  ~Holder() {
    // Release comes first; otherwise the thread would wait forever and `join` would never return.
    release();
    thread_.join();
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  // `released_` stops a second `set_value`, which would throw on an already-satisfied promise.
  void release() {
    if (!released_) release_.set_value();
    released_ = true;
  }
  // A promise hands out its future only once, so each Holder's `decided()` may be called a single
  // time.
  std::future<bool> decided() { return decided_.get_future(); }

 private:
  std::promise<bool> decided_;
  std::promise<void> release_;
  bool released_ = false;
  std::thread thread_;
};

// Polls every millisecond for up to ten seconds and returns false on timeout, so an ASSERT fails
// instead of the test hanging.
bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A client with a burst queued delays another client by one derivation per
// slot at most, and beyond its share it is turned away at once.
TEST(DerivationGate, SharesSlotsBetweenClientsAndBoundsEachOne) {
  // Under these arguments client a gets two running passes and one waiting; its fourth is refused.
  DerivationGate gate(2, 3);
  std::vector<std::string> order;
  std::mutex orderMutex;
  // Copies the list under the lock so each check reads a consistent snapshot.
  const auto admitted = [&] {
    const std::lock_guard lock(orderMutex);
    return order;
  };
  auto a1 = std::make_unique<Holder>(gate, "a", order, orderMutex);
  auto a2 = std::make_unique<Holder>(gate, "a", order, orderMutex);
  // Both of a's passes must be in before a3 starts, so a3 is known to queue rather than take a
  // slot.
  ASSERT_TRUE(waitUntil([&] { return admitted().size() == 2; }));
  auto a3 = std::make_unique<Holder>(gate, "a", order, orderMutex);
  ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));
  // Its fourth is past its share: refused without waiting.
  auto a4 = std::make_unique<Holder>(gate, "a", order, orderMutex);
  EXPECT_FALSE(a4->decided().get());
  auto b1 = std::make_unique<Holder>(gate, "b", order, orderMutex);
  ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 2; }));
  // The freed slot goes to b, which has none running, although a's third
  // came first.
  a1->release();
  // Four entries means a, a, refused a, then whichever waiter took a1's slot.
  ASSERT_TRUE(waitUntil([&] { return admitted().size() == 4; }));
  EXPECT_EQ(admitted().back(), "b");
  a2->release();
  ASSERT_TRUE(waitUntil([&] { return admitted().size() == 5; }));
  EXPECT_EQ(admitted(), (std::vector<std::string>{"a", "a", "refused a", "b", "a"}));
}

TEST(DerivationGate, TurnsAwayWhenTheWaitingRoomIsFull) {
  // One slot, and with these arguments room for only one waiter, whatever client asks.
  DerivationGate gate(1, 8, 1);
  std::vector<std::string> order;
  std::mutex orderMutex;
  Holder running(gate, "a", order, orderMutex);
  ASSERT_TRUE(running.decided().get());
  Holder waiting(gate, "b", order, orderMutex);
  ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));
  Holder turnedAway(gate, "c", order, orderMutex);
  // c is refused at once although it has nothing running or queued.
  EXPECT_FALSE(turnedAway.decided().get());
  running.release();
  EXPECT_TRUE(waiting.decided().get());
}

}  // namespace
}  // namespace zeran
