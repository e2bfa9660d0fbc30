#pragma once
// Filling one segment of a group of lanes on one thread. The lanes of a
// group advance in lockstep, one block each in turn, so that while one lane
// compresses, the reference block another lane needs next is already on its
// way from memory: each lane alone is a chain of dependent random reads.
#include <cstdint>
#include <span>

#include "engine/argon2/block.hpp"
#include "engine/argon2/compress.hpp"
#include "engine/argon2/geometry.hpp"

namespace zeran::argon2 {

// What one lane carries from block to block.
struct LaneCursor {
  std::uint32_t lane = 0;
  const Block* nextRef = nullptr;
  // Data-independent indexing: the input block (pass, lane, slice, m', t,
  // type, counter) and the 128 pseudo-random values made from it.
  Block input{};
  Block addresses{};
};

struct FillSettings {
  CompressFn compress;
  bool prefetch;
  // After the first pass, also ask two blocks ahead for the old block that
  // each new block is XORed into.
  bool prefetchOld;
};

// Computes segment `slice` of pass `pass` for every lane in `cursors`.
void fillSegment(Block* memory, const Geometry& geometry, std::uint32_t pass, std::uint32_t slice,
                 std::span<LaneCursor> cursors, const FillSettings& settings);

}  // namespace zeran::argon2
