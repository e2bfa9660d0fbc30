#include "engine/argon2/prepared_memory.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace zeran::argon2 {
namespace {

// The one prepared area and the thread that prepares it. The thread is
// joined before the area is handed out, and at the latest when the process
// ends normally.
struct Slot {
  std::mutex mutex;
  std::thread preparer;
  std::atomic<bool> stop{false};
  std::optional<BlockMemory> area;
  std::uint64_t blocks = 0;

  ~Slot() {
    stop.store(true);
    if (preparer.joinable()) preparer.join();
    if (area) area->markWiped();  // never taken: it holds only zeros
  }
};

Slot& slot() {
  static Slot s;
  return s;
}

// Maps the area and faults it in a few huge pages at a time on one thread,
// until it is all in or the computation wants it. Small steps, because
// faulting in holds the process's memory-map lock while the program goes on
// (its wiping buffers change their mappings' flags), and because the
// computation then faults in the rest with all its threads rather than wait.
void mapAndFault(Slot& s, std::uint64_t blocks) {
  auto memory = BlockMemory::map(blocks);
  if (!memory) return;
  constexpr std::uint64_t kStep = 4096;  // blocks: 4 MiB
  for (std::uint64_t at = 0; at < blocks && !s.stop.load(std::memory_order_relaxed); at += kStep) {
    memory->prefault(at, std::min(kStep, blocks - at));
  }
  // Whoever takes the area holds the slot's mutex and waits for this
  // thread: hand it over without locking.
  s.area = std::move(*memory);
}

}  // namespace

void prepareMemory(std::uint64_t blocks) {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  if (s.preparer.joinable() || s.area) return;
  s.blocks = blocks;
  s.stop.store(false);
  try {
    s.preparer = std::thread([&s, blocks] { mapAndFault(s, blocks); });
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
  if (s.preparer.joinable()) {
    s.stop.store(true);  // the computation's threads fault in what is left
    s.preparer.join();
  }
  return std::exchange(s.area, std::nullopt);
}

}  // namespace zeran::argon2
