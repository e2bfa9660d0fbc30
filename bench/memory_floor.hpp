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
#include "engine/argon2id.hpp"

namespace zeran::bench {

// One walk over the memory of `params`, laid out as `tuning` lays out the
// core (only its thread split and prefault choice matter here). Aborts when
// the memory cannot be had: a benchmark has nothing sensible to print then.
void walkMemoryFloor(const Argon2Params& params, const argon2::Tuning& tuning = {});

}  // namespace zeran::bench
