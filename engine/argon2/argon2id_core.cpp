/*
 * Computes Argon2id over a memory area divided into lanes, with one or more lanes filled by each
 * thread. argon2id checks the parameters and picks the kernel. It then takes a prepared area or
 * maps one, and hashes every parameter and input into H0. It runs the same work on the calling
 * thread and on helper threads. Each thread seeds blocks 0 and 1 of its lanes from H0 and fills
 * its segments pass by pass and slice by slice, meeting the others at a barrier after every slice.
 * It then XORs its lanes' last blocks into its own entry of finals and wipes its blocks. The
 * entries are XORed into one block, which is hashed to the tag.
 */
#include "engine/argon2/argon2id_core.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <bit>
#include <cstring>
#include <exception>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "engine/argon2/blake2b.hpp"
#include "engine/argon2/fill.hpp"
#include "engine/argon2/geometry.hpp"
#include "engine/argon2/memory.hpp"
#include "engine/argon2/prepared_memory.hpp"
#include "engine/secret.hpp"

namespace zeran::argon2 {
namespace {

static_assert(std::endian::native == std::endian::little,
              "blocks are read and written as little-endian words in place");

constexpr std::uint32_t kVersion = 0x13;
constexpr std::uint32_t kArgon2idType = 2;
constexpr std::uint32_t kMaxLanes = 0xffffff;
constexpr std::size_t kPrehashSize = 64;

MaybeError checkParameters(const Inputs& inputs, const Argon2Params& params,
                           std::span<std::uint8_t> tag) {
  constexpr std::uint64_t kMaxLength = 0xffffffff;
  if (tag.size() < 4) return Error("tag must be at least 4 bytes");
  if (tag.size() > kMaxLength) return Error("tag too long");
  if (params.passes < 1) return Error("at least 1 pass is needed");
  if (params.lanes < 1 || params.lanes > kMaxLanes) return Error("lanes must be 1 to 16777215");
  // For example, 64 KiB allows at most 8 lanes.
  if (params.memoryKiB / 8 < params.lanes) return Error("memory must be at least 8 KiB per lane");
  if (inputs.password.size() > kMaxLength || inputs.salt.size() > kMaxLength ||
      inputs.secret.size() > kMaxLength || inputs.associatedData.size() > kMaxLength) {
    return Error("input too long");
  }
  return std::nullopt;
}

// Each field goes in as a little-endian 32-bit word, and each variable input is preceded by its
// length. Empty inputs still add a zero length, and a different tag size gives an unrelated H0.
void prehash(const Inputs& inputs, const Argon2Params& params, std::size_t tagSize,
             std::span<std::uint8_t, kPrehashSize> out) {
  Blake2b h(kPrehashSize);
  h.updateLe32(params.lanes);
  h.updateLe32(static_cast<std::uint32_t>(tagSize));
  h.updateLe32(params.memoryKiB);
  h.updateLe32(params.passes);
  h.updateLe32(kVersion);
  h.updateLe32(kArgon2idType);
  for (auto part : {inputs.password, inputs.salt, inputs.secret, inputs.associatedData}) {
    h.updateLe32(static_cast<std::uint32_t>(part.size()));
    h.update(part);
  }
  h.finish(out);
}

// Blocks 0 and 1 of a lane: H'(H0 || LE32(0 or 1) || LE32(lane)).
void firstBlocks(Block* memory, const Geometry& geometry, std::uint32_t lane,
                 std::span<const std::uint8_t, kPrehashSize> h0) {
  // The seed is H0 followed by two LE32 words. For example, lane 3, block 1 puts 01 00 00 00 at
  // bytes 64..67 and 03 00 00 00 at bytes 68..71.
  std::uint8_t seed[kPrehashSize + 8];
  std::memcpy(seed, h0.data(), kPrehashSize);
  for (std::uint32_t i = 0; i < 2; ++i) {
    for (unsigned b = 0; b < 4; ++b) {
      seed[kPrehashSize + b] = static_cast<std::uint8_t>(i >> (8 * b));
      seed[kPrehashSize + 4 + b] = static_cast<std::uint8_t>(lane >> (8 * b));
    }
    // Lane l starts at block l * laneLength; the product is taken in 64 bits so large areas do not
    // overflow.
    Block* block = memory + std::uint64_t{lane} * geometry.laneLength + i;
    // The hash writes the block's bytes in place, which the little-endian assertion makes equal to
    // its words.
    blake2bLong({reinterpret_cast<std::uint8_t*>(block->v), kBlockBytes}, seed);
  }
  wipeMemory(seed, sizeof seed);
}

// The affinity mask is counted first, so a process limited to fewer processors does not start more
// threads than it can run. If that fails, hardware_concurrency is used, and 1 if even that gives
// 0.
std::uint32_t availableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::uint32_t>(count);
  }
  const unsigned hint = std::thread::hardware_concurrency();
  return hint > 0 ? hint : 1;
}

}  // namespace

ThreadShare threadShare(std::uint32_t thread, std::uint32_t perThread, std::uint32_t lanes,
                        std::uint32_t laneLength) {
  const std::uint32_t first = thread * perThread;
  // The last thread takes what remains. For example, with 10 lanes and 4 per thread, thread 2 gets
  // first 8 and count 2.
  const std::uint32_t count = std::min(perThread, lanes - first);
  return {first, count, std::uint64_t{first} * laneLength, std::uint64_t{count} * laneLength};
}

void prepareFor(const Argon2Params& params) {
  // Parameters the computation will refuse get no area.
  if (params.lanes < 1 || params.lanes > kMaxLanes || params.memoryKiB / 8 < params.lanes) return;
  const Geometry geometry = Geometry::of(params.passes, params.memoryKiB, params.lanes);
  prepareMemory(geometry.blockCount());
}

std::uint32_t lanesPerThread(const Tuning& tuning, std::uint32_t lanes) {
  // A forced count is capped at the number of lanes. Otherwise lanes are divided by processors,
  // rounded up: 10 lanes on 4 processors give 3 per thread, so threads fill 3, 3, 3 and 1.
  if (tuning.lanesPerThread > 0) return std::min(tuning.lanesPerThread, lanes);
  const std::uint32_t processors = availableProcessors();
  return (lanes + processors - 1) / processors;
}

MaybeError argon2id(const Inputs& inputs, const Argon2Params& params, std::span<std::uint8_t> tag,
                    const Tuning& tuning) {
  if (auto err = checkParameters(inputs, params, tag)) return err;
  const Kernel kernel = tuning.kernel.value_or(defaultKernel());
  if (!kernelAvailable(kernel)) {
    return Error("kernel " + std::string(kernelName(kernel)) + " not available on this processor");
  }
  const Geometry geometry = Geometry::of(params.passes, params.memoryKiB, params.lanes);
  const std::uint32_t perThread = lanesPerThread(tuning, params.lanes);
  const bool prefetchOld = tuning.prefetchOld.value_or(kernel == Kernel::avx2 && perThread >= 2);
  const FillSettings settings{kernelFunction(kernel), tuning.prefetch, prefetchOld};

  // An area prepared ahead is faulted in already, wholly or in part: the
  // prefault below finds its pages present and faults in only the rest.
  std::optional<BlockMemory> prepared;
  // When no prepared area is given, a new one is mapped below.
  if (tuning.usePrepared) prepared = takePreparedMemory(geometry.blockCount());
  const Prefault prefault = tuning.prefault;
  Result<BlockMemory> memory = prepared ? Result<BlockMemory>(std::move(*prepared))
                                        : BlockMemory::map(geometry.blockCount());
  if (!memory) return Error("cannot reserve working memory: " + memory.error().message());
  Block* blocks = memory->blocks();
  if (prefault == Prefault::whole) memory->prefault(0, geometry.blockCount());

  std::uint8_t h0[kPrehashSize];
  prehash(inputs, params, tag.size(), h0);

  // This rounds up, matching threadShare: every lane belongs to exactly one thread.
  const std::uint32_t threads = (params.lanes + perThread - 1) / perThread;
  // Each thread's share of the final block: the XOR of its lanes' last blocks.
  std::vector<Block> finals(threads);
  // The barrier counts every thread, the calling one included. Each must reach every slice
  // boundary, or the others wait forever.
  std::barrier<> slicesDone(threads);

  auto work = [&](std::uint32_t t) {
    const auto [first, count, firstBlock, blockCount] =
        threadShare(t, perThread, params.lanes, geometry.laneLength);
    if (prefault == Prefault::perThread) memory->prefault(firstBlock, blockCount);
    std::vector<LaneCursor> cursors(count);
    // Each lane gets its own cursor, and its first two blocks exist before pass 0 reads them.
    for (std::uint32_t i = 0; i < count; ++i) {
      cursors[i].lane = first + i;
      firstBlocks(blocks, geometry, first + i, h0);
    }
    for (std::uint32_t pass = 0; pass < geometry.passes; ++pass) {
      for (std::uint32_t slice = 0; slice < kSlices; ++slice) {
        fillSegment(blocks, geometry, pass, slice, cursors, settings);
        // No lane may start the next slice before every lane finished this
        // one: the next slice reads the segments just made.
        slicesDone.arrive_and_wait();
      }
    }
    Block& share = finals[t];
    for (std::uint32_t i = 0; i < count; ++i) {
      // This is the last block of the thread's i-th lane: firstBlock + (i + 1) * laneLength - 1.
      const Block& last = blocks[firstBlock + (i + 1) * std::uint64_t{geometry.laneLength} - 1];
      for (std::size_t w = 0; w < kBlockWords; ++w) share.v[w] ^= last.v[w];
    }
    // The thread's blocks are wiped only after their final XOR. After the last barrier no other
    // thread reads them.
    memory->wipe(firstBlock, blockCount);
  };

  // Every thread exists before any starts, so that a thread that cannot be
  // had never leaves the others waiting at a slice boundary.
  std::latch start(1);
  // This is set when creating a thread throws. Threads already created then skip work, so none
  // waits at the barrier.
  std::atomic<bool> abandon{false};
  std::vector<std::thread> helpers;
  std::string startError;
  try {
    // Reserving can throw as well, and is caught with the rest.
    helpers.reserve(threads - 1);
    for (std::uint32_t t = 1; t < threads; ++t) {
      // t is captured by value because the loop changes it.
      helpers.emplace_back([&, t] {
        start.wait();
        if (!abandon.load()) work(t);
      });
    }
  } catch (const std::exception& e) {
    startError = e.what();
    abandon.store(true);
  }
  // Helpers start only now, after all of them were created or abandon was set.
  start.count_down();
  if (!abandon.load()) work(0);
  // All threads are joined before H0 is wiped, since work reads it.
  for (auto& helper : helpers) helper.join();
  wipeMemory(h0, sizeof h0);
  // After abandoning, no thread ran work, so no tag is produced.
  if (abandon.load()) return Error("cannot start threads: " + startError);
  memory->markWiped();

  // The XOR of all shares equals the XOR of every lane's last block, so how lanes are split among
  // threads does not change the result.
  Block combined{};
  for (const Block& share : finals) {
    for (std::size_t w = 0; w < kBlockWords; ++w) combined.v[w] ^= share.v[w];
  }
  wipeMemory(finals.data(), finals.size() * sizeof(Block));
  // The tag, of any length allowed, is H' of the combined block.
  blake2bLong(tag, {reinterpret_cast<const std::uint8_t*>(combined.v), kBlockBytes});
  wipeMemory(&combined, sizeof combined);
  return std::nullopt;
}

}  // namespace zeran::argon2
