#include "web/derivation_gate.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace zeran {
namespace {

constexpr std::uint64_t kDerivationBytes = 256ull << 20;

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
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.starts_with("MemAvailable:")) {
      std::istringstream fields(line.substr(13));
      std::uint64_t kib = 0;
      if (fields >> kib) return kib * 1024;
    }
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }
  return 0;
}

}  // namespace

int derivationLimit(unsigned processors, std::uint64_t availableBytes) {
  const std::uint64_t byProcessors = (std::uint64_t{processors} + 3) / 4;
  const std::uint64_t byMemory = availableBytes / 2 / kDerivationBytes;
  return static_cast<int>(std::clamp<std::uint64_t>(std::min(byProcessors, byMemory), 1, 64));
}

void DerivationGate::enter() {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  changed_.wait(lock, [&] { return ticket == serving_ && running_ < slots_; });
  ++serving_;
  ++running_;
  // The next waiter may also fit.
  changed_.notify_all();
}

void DerivationGate::leave() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  changed_.notify_all();
}

DerivationGate& derivationGate() {
  static DerivationGate gate(derivationLimit(usableProcessors(), availableMemory()));
  return gate;
}

}  // namespace zeran
