#pragma once
// The memory floor of Argon2id on this machine: the blocks of a derivation
// walked exactly as the core walks them, with no compression. Same mapping
// (2 MiB-aligned, huge-page-advised, each thread prefaulting its own lanes),
// same threads and lanes per thread, same slice barriers, same order of
// blocks and the same reference choice, made from pseudo-random values where
// Argon2id's are, known ahead where its are (the data-independent half of
// the first pass) and known only once the previous block is written where
// its are. Every block reads its predecessor and its reference and writes
// itself (after the first pass, reading its old value too), and the area is
// wiped before release. What a derivation takes beyond this is compression
// and whatever compression fails to hide.
#include "engine/argon2/argon2id_core.hpp"
#include "engine/argon2/block.hpp"
#include "engine/argon2id.hpp"

namespace zeran::bench {

// How the walk chooses and asks for its references. Only `chained` is the
// floor; the others take the floor apart to show what bounds it.
enum class FloorWalk {
  // As Argon2id: each lane's next reference is known only once the block
  // before it is written, so each lane is a chain of dependent reads, and
  // the lanes of a thread keep their chains in flight side by side.
  chained,
  // The same blocks read and written, but every reference is known ahead
  // and asked for several blocks early: no chain, only memory traffic. Near
  // `chained` or above it, the floor is bound by what memory can move; well
  // below, by the latency of its chains.
  ahead,
  // `chained` with one chain in flight per thread: a thread walks its lanes'
  // segments one after another. Its time per block is the latency of one
  // link of the chain.
  oneChain,
  // Mapping, prefaulting and wiping only: what every walk pays besides the
  // blocks.
  setupOnly,
};

// What the walk does to one block in place of a compression: the same
// reads and writes. Timed on blocks in the cache, it is what a link of the
// chain costs beyond waiting for memory.
void floorBlockWork(const argon2::Block* prev, const argon2::Block* ref, argon2::Block* out,
                    bool xorInto);

// One walk over the memory of `params`, laid out as `tuning` lays out the
// core (only its thread split and prefault choice matter here). Aborts when
// the memory cannot be had: a benchmark has nothing sensible to print then.
void walkMemoryFloor(const Argon2Params& params, const argon2::Tuning& tuning = {},
                     FloorWalk walk = FloorWalk::chained);

}  // namespace zeran::bench
