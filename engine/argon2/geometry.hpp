#pragma once
// Where blocks sit and which earlier block each new block reads (RFC 9106,
// section 3.4). Lane l holds blocks [l * laneLength, (l + 1) * laneLength);
// every pass splits each lane into four slices of segmentLength blocks.
#include <cstdint>

namespace zeran::argon2 {

inline constexpr std::uint32_t kSlices = 4;
// Address blocks of the data-independent indexing hold this many pairs.
inline constexpr std::uint32_t kAddressesPerBlock = 128;

struct Geometry {
  std::uint32_t passes;
  std::uint32_t lanes;
  std::uint32_t laneLength;
  std::uint32_t segmentLength;

  // m blocks asked for, rounded down to a multiple of 4 * lanes.
  static Geometry of(std::uint32_t passes, std::uint32_t memoryKiB, std::uint32_t lanes) {
    const std::uint32_t segment = memoryKiB / (kSlices * lanes);
    return {passes, lanes, segment * kSlices, segment};
  }
  std::uint64_t blockCount() const { return std::uint64_t{laneLength} * lanes; }
};

struct Position {
  std::uint32_t pass;
  std::uint32_t slice;
  std::uint32_t lane;
};

// Argon2id reads data-independently in the first half of the first pass.
inline bool dataIndependent(const Position& at) { return at.pass == 0 && at.slice < 2; }

// The absolute index of the block that block `index` of the segment at `at`
// reads, from the 64-bit pseudo-random value J1 (low half) || J2 (high half).
inline std::uint64_t referenceBlock(const Geometry& g, const Position& at, std::uint32_t index,
                                    std::uint64_t pseudoRand) {
  const auto j1 = static_cast<std::uint32_t>(pseudoRand);
  const auto j2 = static_cast<std::uint32_t>(pseudoRand >> 32);
  // The first slice of the first pass has nothing finished in other lanes.
  const std::uint32_t refLane = (at.pass == 0 && at.slice == 0) ? at.lane : j2 % g.lanes;
  const bool sameLane = refLane == at.lane;

  // Readable: every finished segment (of this pass, and of the previous pass
  // where this pass has not overwritten it yet) and, in the same lane, the
  // current segment so far; never the block just before the new one, which
  // G reads anyway. In another lane the newest finished block is left out
  // while the new block opens its segment.
  std::uint32_t area;
  if (at.pass == 0) {
    area = at.slice * g.segmentLength;
  } else {
    area = g.laneLength - g.segmentLength;
  }
  if (sameLane) {
    area += index - 1;
  } else if (index == 0) {
    area -= 1;
  }

  // Non-uniform mapping that favours recent blocks: x = J1^2 / 2^32,
  // y = area * x / 2^32, counted back from the newest readable block.
  std::uint64_t x = j1;
  x = (x * x) >> 32;
  const std::uint64_t back = (std::uint64_t{area} * x) >> 32;
  const std::uint64_t relative = area - 1 - back;

  const std::uint32_t start =
      (at.pass == 0 || at.slice == kSlices - 1) ? 0 : (at.slice + 1) * g.segmentLength;
  const std::uint64_t inLane = (start + relative) % g.laneLength;
  return std::uint64_t{refLane} * g.laneLength + inLane;
}

}  // namespace zeran::argon2
