#include "web/derivation_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zeran {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

TEST(DerivationLimit, ProcessorsAndMemory) {
  struct Case {
    unsigned processors;
    std::uint64_t available;
    int want;
  };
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
      DerivationGate::Pass pass(gate);
      const int now = ++inside;
      int seen = peak.load();
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --inside;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(peak.load(), 2);
}

}  // namespace
}  // namespace zeran
