#pragma once
// Bounds how many zeran derivations run at once. Each holds 256 MiB, so
// without a bound a burst of requests could exhaust memory; requests beyond
// the bound wait their turn, shared fairly between clients.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace zeran {

// One slot per processor for each lane of a derivation's Argon2id (four), and
// no more than half the available memory at its 256 MiB each; at least one.
int derivationLimit(unsigned processors, std::uint64_t availableBytes);

// How many zeran derivations one client (a page, or the token's direct use)
// may have in the gate, running or waiting, and how many may wait in all.
// Beyond either, a request is turned away at once rather than left waiting
// behind others with no end in sight.
inline constexpr std::size_t kDerivationsPerClient = 4;
inline constexpr std::size_t kWaitingDerivations = 16;

class DerivationGate {
 public:
  explicit DerivationGate(int slots, std::size_t perClient = SIZE_MAX,
                          std::size_t maxWaiting = SIZE_MAX)
      : slots_(slots), perClient_(perClient), maxWaiting_(maxWaiting) {}
  DerivationGate(const DerivationGate&) = delete;
  DerivationGate& operator=(const DerivationGate&) = delete;

  // How many derivations may run at once.
  int slots() const { return slots_; }

  // How many wait for a slot now.
  std::size_t waiting();

  // Holds a slot for its lifetime: waits for one when made, unless the
  // client already has its share in the gate or the waiting room is full
  // (then admitted() is false at once). A free slot goes to the waiter whose
  // client has the fewest derivations running, the earliest among equals, so
  // a client's burst delays another client by one derivation per slot at most.
  class Pass {
   public:
    explicit Pass(DerivationGate& gate, std::string client = {})
        : gate_(gate), client_(std::move(client)), admitted_(gate_.enter(client_)) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass() {
      if (admitted_) gate_.leave(client_);
    }
    bool admitted() const { return admitted_; }

   private:
    DerivationGate& gate_;
    const std::string client_;
    const bool admitted_;
  };

 private:
  struct Waiter {
    std::uint64_t ticket;
    const std::string* client;
  };
  bool enter(const std::string& client);
  void leave(const std::string& client);
  // The ticket of the waiter the next free slot goes to; under mutex_.
  std::uint64_t nextAdmitted() const;

  const int slots_;
  const std::size_t perClient_;
  const std::size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;
  std::uint64_t nextTicket_ = 0;
  std::list<Waiter> waiting_;
  // Per client: derivations in the gate (running or waiting) and running.
  std::map<std::string, std::pair<std::size_t, std::size_t>> held_;
};

// The process-wide gate, sized from this machine's processors and available
// memory the first time it is asked for, with the shares above.
DerivationGate& derivationGate();

}  // namespace zeran
