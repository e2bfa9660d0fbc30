#include "engine/argon2/prepared_memory.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zeran::argon2 {
namespace {

// The one prepared area and the thread that prepares it. The thread is
// joined before the area is handed out, and at the latest when the process
// ends normally.
struct Slot {
  std::mutex mutex;
  std::thread preparer;
  std::optional<BlockMemory> area;
  std::uint64_t blocks = 0;

  ~Slot() {
    if (preparer.joinable()) preparer.join();
    if (area) area->markWiped();  // never taken: it holds only zeros
  }
};

Slot& slot() {
  static Slot s;
  return s;
}

// Maps the area, then faults it in with its range split among `threads`
// threads, as a computation's own threads would fault in their lanes.
std::optional<BlockMemory> mapAndFault(std::uint64_t blocks, std::uint32_t threads) {
  auto memory = BlockMemory::map(blocks);
  if (!memory) return std::nullopt;
  const std::uint64_t share = (blocks + threads - 1) / threads;
  // A few huge pages at a time: faulting in holds the process's memory-map
  // lock, and the program goes on meanwhile (its wiping buffers change their
  // mappings' flags), so it must not wait for a whole share at once.
  constexpr std::uint64_t kChunk = 4096;  // blocks: 4 MiB
  auto fault = [&](std::uint32_t t) {
    const std::uint64_t first = std::min<std::uint64_t>(blocks, t * share);
    const std::uint64_t end = first + std::min<std::uint64_t>(share, blocks - first);
    for (std::uint64_t at = first; at < end; at += kChunk) {
      memory->prefault(at, std::min(kChunk, end - at));
    }
  };
  std::vector<std::thread> helpers;
  std::uint32_t started = 1;
  try {
    for (; started < threads; ++started) helpers.emplace_back(fault, started);
  } catch (const std::exception&) {
    // Fewer helpers than asked for: this thread faults in the shares of the
    // ones that could not be had.
    for (std::uint32_t t = started; t < threads; ++t) fault(t);
  }
  fault(0);
  for (auto& helper : helpers) helper.join();
  return std::move(*memory);
}

}  // namespace

void prepareMemory(std::uint64_t blocks, std::uint32_t threads) {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  if (s.preparer.joinable() || s.area) return;
  s.blocks = blocks;
  try {
    s.preparer = std::thread([&s, blocks, threads] {
      auto area = mapAndFault(blocks, std::max<std::uint32_t>(threads, 1));
      // The slot's mutex is held by whoever waits to take the area, and
      // they wait for this thread: hand the area over without locking.
      s.area = std::move(area);
    });
  } catch (const std::exception&) {
    // No thread: no area is coming, and the computation maps and faults in
    // its own.
    s.blocks = 0;
  }
}

void awaitPreparedMemory() {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  if (s.preparer.joinable()) s.preparer.join();
}

std::optional<BlockMemory> takePreparedMemory(std::uint64_t blocks) {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  // A computation of another size (the self-test's small ones, say) neither
  // waits for the area nor takes it.
  if (s.blocks != blocks || (!s.preparer.joinable() && !s.area)) return std::nullopt;
  if (s.preparer.joinable()) s.preparer.join();
  return std::exchange(s.area, std::nullopt);
}

}  // namespace zeran::argon2
