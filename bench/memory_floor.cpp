#include "bench/memory_floor.hpp"

#include <algorithm>
#include <barrier>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

#include "engine/argon2/block.hpp"
#include "engine/argon2/geometry.hpp"
#include "engine/argon2/memory.hpp"

namespace zeran::bench {
namespace {

using argon2::Block;
using argon2::BlockMemory;
using argon2::Geometry;
using argon2::kBlockBytes;
using argon2::kBlockWords;
using argon2::kSlices;

// A 64-bit finaliser: reference choices as scattered as Argon2id's, for a
// few multiplications per block.
inline std::uint64_t scramble(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93;
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93;
  return x ^ (x >> 32);
}

inline void prefetchBlock(const Block* block) {
  const auto* bytes = reinterpret_cast<const char*>(block);
  for (std::size_t line = 0; line < kBlockBytes; line += 64) __builtin_prefetch(bytes + line, 0, 3);
}

// The memory traffic of one compression and nothing else, as wide as the
// processor allows so that the floor carries no more work than it must.
#if defined(__x86_64__)
[[gnu::target_clones("avx512f", "avx2", "default")]]
#endif
void xorBlocks(const Block* prev, const Block* ref, Block* out, bool xorInto) {
  if (xorInto) {
    for (std::size_t w = 0; w < kBlockWords; ++w) out->v[w] ^= prev->v[w] ^ ref->v[w];
  } else {
    for (std::size_t w = 0; w < kBlockWords; ++w) out->v[w] = prev->v[w] ^ ref->v[w];
  }
}

struct LaneWalk {
  std::uint32_t lane = 0;
  const Block* nextRef = nullptr;
};

// How many blocks ahead a walk with every reference known asks for them:
// enough to keep memory busy through a few of its latencies.
constexpr std::uint32_t kAhead = 8;

void walkSegment(Block* memory, const Geometry& g, std::uint32_t pass, std::uint32_t slice,
                 std::span<LaneWalk> lanes, FloorWalk walk) {
  const bool ahead = walk == FloorWalk::ahead;
  const bool independent = ahead || argon2::dataIndependent({pass, slice, 0});
  const std::uint32_t start = (pass == 0 && slice == 0) ? 2 : 0;
  const bool xorInto = pass > 0;
  auto blockAt = [&](const LaneWalk& l, std::uint32_t index) {
    return memory + std::uint64_t{l.lane} * g.laneLength + std::uint64_t{slice} * g.segmentLength +
           index;
  };
  auto previousOf = [&](const LaneWalk& l, std::uint32_t index) {
    if (slice == 0 && index == 0) return memory + (std::uint64_t{l.lane} + 1) * g.laneLength - 1;
    return blockAt(l, index) - 1;
  };
  // Known ahead in the data-independent half; else the first word of the
  // block before, as in Argon2id.
  auto referenceOf = [&](const LaneWalk& l, std::uint32_t index, std::uint64_t previousWord) {
    const std::uint64_t pseudoRand =
        independent ? scramble((std::uint64_t{pass} * g.lanes + l.lane) * g.laneLength +
                               std::uint64_t{slice} * g.segmentLength + index)
                    : previousWord;
    return memory + argon2::referenceBlock(g, {pass, slice, l.lane}, index, pseudoRand);
  };

  for (LaneWalk& l : lanes) {
    l.nextRef = referenceOf(l, start, previousOf(l, start)->v[0]);
    prefetchBlock(l.nextRef);
    for (std::uint32_t index = start + 1; ahead && index < start + kAhead; ++index)
      prefetchBlock(referenceOf(l, index, 0));
  }
  for (std::uint32_t index = start; index < g.segmentLength; ++index) {
    const bool more = index + 1 < g.segmentLength;
    for (LaneWalk& l : lanes) {
      if (ahead && index + kAhead < g.segmentLength)
        prefetchBlock(referenceOf(l, index + kAhead, 0));
      const Block* ref = l.nextRef;
      Block* current = blockAt(l, index);
      const Block* prev = previousOf(l, index);
      // The next reference is asked for as early as it can be known: the
      // floor hides all the latency any compression order could.
      const std::uint64_t first = scramble(prev->v[0] ^ ref->v[0] ^ (xorInto ? current->v[0] : 0));
      if (more) {
        l.nextRef = referenceOf(l, index + 1, first);
        if (!ahead) prefetchBlock(l.nextRef);
      }
      xorBlocks(prev, ref, current, xorInto);
      current->v[0] = first;
    }
  }
}

}  // namespace

void floorBlockWork(const Block* prev, const Block* ref, Block* out, bool xorInto) {
  xorBlocks(prev, ref, out, xorInto);
}

void walkMemoryFloor(const Argon2Params& params, const argon2::Tuning& tuning, FloorWalk walk) {
  const Geometry g = Geometry::of(params.passes, params.memoryKiB, params.lanes);
  auto memory = BlockMemory::map(g.blockCount());
  if (!memory) std::abort();
  Block* blocks = memory->blocks();
  if (tuning.prefault == argon2::Prefault::whole) memory->prefault(0, g.blockCount());

  const std::uint32_t perThread = argon2::lanesPerThread(tuning, params.lanes);
  const std::uint32_t threads = (params.lanes + perThread - 1) / perThread;
  std::barrier<> slicesDone(threads);
  auto work = [&](std::uint32_t t) {
    const auto [first, count, firstBlock, blockCount] =
        argon2::threadShare(t, perThread, params.lanes, g.laneLength);
    if (tuning.prefault == argon2::Prefault::perThread) memory->prefault(firstBlock, blockCount);
    std::vector<LaneWalk> lanes(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      lanes[i].lane = first + i;
      // The two blocks Argon2id makes from H0 (a few hashes: nothing here).
      for (std::uint64_t b = 0; b < 2; ++b) {
        Block* block = blocks + firstBlock + std::uint64_t{i} * g.laneLength + b;
        for (std::size_t w = 0; w < kBlockWords; ++w)
          block->v[w] = scramble((firstBlock + i * g.laneLength + b) * kBlockWords + w + 1);
      }
    }
    for (std::uint32_t pass = 0; walk != FloorWalk::setupOnly && pass < g.passes; ++pass) {
      for (std::uint32_t slice = 0; slice < kSlices; ++slice) {
        if (walk == FloorWalk::oneChain) {
          for (LaneWalk& l : lanes) walkSegment(blocks, g, pass, slice, {&l, 1}, walk);
        } else {
          walkSegment(blocks, g, pass, slice, lanes, walk);
        }
        slicesDone.arrive_and_wait();
      }
    }
    // The wipe at the speed of memory: the C library's own fill, which the
    // compiler may not drop.
    explicit_bzero(blocks + firstBlock, blockCount * kBlockBytes);
  };
  std::vector<std::thread> helpers;
  for (std::uint32_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
  work(0);
  for (auto& helper : helpers) helper.join();
  memory->markWiped();
}

}  // namespace zeran::bench
