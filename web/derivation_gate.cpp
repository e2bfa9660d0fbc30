/*
 * Sizes and runs the gate that bounds concurrent zeran derivations. derivationLimit turns
 * processor and memory counts into a slot count, and derivationGate builds the single process-wide
 * gate from it on first use. enter and leave share one mutex-guarded state: the running count, the
 * ticketed waiting list and per-client counts in held_. Each entering request joins the waiting
 * list and blocks on the condition variable until nextAdmitted picks it; leave frees the slot and
 * wakes every waiter to check again.
 */
#include "web/derivation_gate.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/argon2id.hpp"

namespace zeran {
namespace {

// What one zeran derivation holds while it runs, and how many threads its
// lanes keep busy: both follow the derivation's own Argon2id cost.
constexpr std::uint64_t kDerivationBytes = std::uint64_t{kZeranArgon2.memoryKiB} * 1024;
constexpr std::uint64_t kDerivationLanes = kZeranArgon2.lanes;

// Prefers the affinity mask, which counts only processors this process may run on; falls back to
// the online count, and to 1 if that fails too.
unsigned usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

std::uint64_t availableMemory() {
  // "e": close-on-exec, like every descriptor the server opens, so that no
  // program it starts can inherit one.
  if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
    std::array<char, 256> line{};
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line.data(), static_cast<int>(line.size()), meminfo)) {
      constexpr std::string_view kKey = "MemAvailable:";
      // The value is in KiB: "MemAvailable: 8000000 kB" gives 8192000000 bytes.
      if (std::string_view(line.data()).starts_with(kKey)) {
        kib = std::strtoull(line.data() + kKey.size(), nullptr, 10);
        found = true;
      }
    }
    std::fclose(meminfo);
    if (found) return static_cast<std::uint64_t>(kib) * 1024;
  }
  // Without /proc/meminfo, free physical pages times page size; 0 if neither is known, which
  // derivationLimit lifts to one slot.
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }
  return 0;
}

}  // namespace

int derivationLimit(unsigned processors, std::uint64_t availableBytes) {
  // Rounds up: with four lanes, 8 processors and 4 GiB give min((8+3)/4, 4 GiB/2/256 MiB) = min(2,
  // 8) = 2 slots.
  const std::uint64_t byProcessors =
      (std::uint64_t{processors} + kDerivationLanes - 1) / kDerivationLanes;
  const std::uint64_t byMemory = availableBytes / 2 / kDerivationBytes;
  return static_cast<int>(std::clamp<std::uint64_t>(std::min(byProcessors, byMemory), 1, 64));
}

std::uint64_t DerivationGate::nextAdmitted() const {
  const Waiter* best = nullptr;
  std::size_t bestRunning = SIZE_MAX;
  // Keeps the first waiter with a strictly smaller running count, so among equals the earliest
  // ticket wins; UINT64_MAX means nobody waits.
  for (const Waiter& waiter : waiting_) {
    const std::size_t running = held_.at(*waiter.client).second;
    if (running < bestRunning) {
      best = &waiter;
      bestRunning = running;
    }
  }
  return best ? best->ticket : UINT64_MAX;
}

std::size_t DerivationGate::waiting() {
  const std::lock_guard lock(mutex_);
  return waiting_.size();
}

bool DerivationGate::enter(const std::string& client) {
  std::unique_lock lock(mutex_);
  auto& [inGate, running] = held_[client];
  if (inGate >= perClient_) return false;
  // A newcomer queues behind existing waiters even when a slot is free, so it cannot jump ahead of
  // them.
  const bool mustWait = running_ >= slots_ || !waiting_.empty();
  if (mustWait && waiting_.size() >= maxWaiting_) {
    // A refused first request must not leave an empty entry in held_.
    if (inGate == 0) held_.erase(client);
    return false;
  }
  ++inGate;
  const std::uint64_t ticket = nextTicket_++;
  // The waiter points at the map's own key, which std::map never moves while the client's entry
  // exists.
  const auto entry = waiting_.insert(waiting_.end(), Waiter{ticket, &held_.find(client)->first});
  // Every waiter re-checks on each notify; only the one nextAdmitted names may take the free slot.
  changed_.wait(lock, [&] { return running_ < slots_ && nextAdmitted() == ticket; });
  waiting_.erase(entry);
  ++running;
  ++running_;
  // The next waiter may also fit.
  changed_.notify_all();
  return true;
}

void DerivationGate::leave(const std::string& client) {
  {
    std::lock_guard lock(mutex_);
    // Must pair with an admitted enter for the same client; Pass calls it only then.
    --running_;
    const auto at = held_.find(client);
    --at->second.second;
    if (--at->second.first == 0) held_.erase(at);
  }
  changed_.notify_all();
}

DerivationGate& derivationGate() {
  static DerivationGate gate(derivationLimit(usableProcessors(), availableMemory()),
                             kDerivationsPerClient, kWaitingDerivations);
  return gate;
}

}  // namespace zeran
