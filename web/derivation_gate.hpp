#pragma once
// Bounds how many zeran derivations run at once. Each holds 256 MiB, so
// without a bound a burst of requests could exhaust memory; requests beyond
// the bound wait their turn, first come first served.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zeran {

// One slot per four processors (a derivation keeps four lanes busy), and no
// more than half the available memory; at least one.
int derivationLimit(unsigned processors, std::uint64_t availableBytes);

class DerivationGate {
 public:
  explicit DerivationGate(int slots) : slots_(slots) {}
  DerivationGate(const DerivationGate&) = delete;
  DerivationGate& operator=(const DerivationGate&) = delete;

  // How many derivations may run at once.
  int slots() const { return slots_; }

  // Holds a slot for its lifetime: waits for one when made (waiters are
  // served in arrival order) and gives it back when destroyed.
  class Pass {
   public:
    explicit Pass(DerivationGate& gate) : gate_(gate) { gate_.enter(); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass() { gate_.leave(); }

   private:
    DerivationGate& gate_;
  };

 private:
  void enter();
  void leave();

  const int slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;  // the lowest ticket not yet admitted
};

// The process-wide gate, sized from this machine's processors and available
// memory the first time it is asked for.
DerivationGate& derivationGate();

}  // namespace zeran
