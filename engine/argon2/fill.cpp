#include "engine/argon2/fill.hpp"

namespace zeran::argon2 {
namespace {

constexpr std::uint64_t kArgon2idType = 2;
constexpr Block kZeroBlock{};

// Asks for all 16 cache lines of a block; the reads that follow find them
// on the way or arrived.
inline void prefetchBlock(const Block* block) {
  const auto* bytes = reinterpret_cast<const char*>(block);
  for (std::size_t line = 0; line < kBlockBytes; line += 64) __builtin_prefetch(bytes + line, 0, 3);
}

// G(0, G(0, input)) with the counter advanced: 128 more pseudo-random values.
inline void nextAddresses(LaneCursor& cursor, CompressFn compress) {
  ++cursor.input.v[6];
  Block once;
  compress(&kZeroBlock, &cursor.input, &once, false);
  compress(&kZeroBlock, &once, &cursor.addresses, false);
}

}  // namespace

void fillSegment(Block* memory, const Geometry& geometry, std::uint32_t pass, std::uint32_t slice,
                 std::span<LaneCursor> cursors, const FillSettings& settings) {
  const bool independent = dataIndependent({pass, slice, 0});
  // The first pass starts each lane with two blocks made from H0.
  const std::uint32_t start = (pass == 0 && slice == 0) ? 2 : 0;
  const std::uint32_t length = geometry.segmentLength;
  const CompressFn compress = settings.compress;
  const bool xorInto = pass > 0;

  // The pseudo-random value for block `index` of the segment: from the
  // address block, or the first word of the previous block.
  auto independentRef = [&](LaneCursor& c, std::uint32_t index) {
    if (index % kAddressesPerBlock == 0 || index == start) nextAddresses(c, compress);
    return memory + referenceBlock(geometry, {pass, slice, c.lane}, index,
                                   c.addresses.v[index % kAddressesPerBlock]);
  };
  auto dependentRef = [&](LaneCursor& c, std::uint32_t index, const Block* prev) {
    return memory + referenceBlock(geometry, {pass, slice, c.lane}, index, prev->v[0]);
  };
  auto blockAt = [&](const LaneCursor& c, std::uint32_t index) {
    return memory + std::uint64_t{c.lane} * geometry.laneLength + std::uint64_t{slice} * length +
           index;
  };
  auto previousOf = [&](const LaneCursor& c, std::uint32_t index) {
    // The block before the first of a lane is the lane's last one.
    if (slice == 0 && index == 0)
      return memory + (std::uint64_t{c.lane} + 1) * geometry.laneLength - 1;
    return blockAt(c, index) - 1;
  };

  for (LaneCursor& c : cursors) {
    if (settings.prefetchOld && xorInto) {
      prefetchBlock(blockAt(c, start));
      if (start + 1 < length) prefetchBlock(blockAt(c, start + 1));
    }
    if (independent) {
      c.input = Block{};
      c.input.v[0] = pass;
      c.input.v[1] = c.lane;
      c.input.v[2] = slice;
      c.input.v[3] = geometry.blockCount();
      c.input.v[4] = geometry.passes;
      c.input.v[5] = kArgon2idType;
      c.nextRef = independentRef(c, start);
    } else {
      c.nextRef = dependentRef(c, start, previousOf(c, start));
    }
    if (settings.prefetch) prefetchBlock(c.nextRef);
  }

  for (std::uint32_t index = start; index < length; ++index) {
    const bool more = index + 1 < length;
    for (LaneCursor& c : cursors) {
      const Block* ref = c.nextRef;
      Block* current = blockAt(c, index);
      const Block* prev = previousOf(c, index);
      // Independent indices are known ahead: ask for the next reference
      // before compressing this block. Dependent ones come from this block.
      if (independent && more) {
        c.nextRef = independentRef(c, index + 1);
        if (settings.prefetch) prefetchBlock(c.nextRef);
      }
      if (settings.prefetchOld && xorInto && index + 2 < length) prefetchBlock(current + 2);
      compress(prev, ref, current, xorInto);
      if (!independent && more) {
        c.nextRef = dependentRef(c, index + 1, current);
        if (settings.prefetch) prefetchBlock(c.nextRef);
      }
    }
  }
}

}  // namespace zeran::argon2
