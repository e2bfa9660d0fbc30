#pragma once
// Argon2id (RFC 9106, version 0x13) with every input the standard defines:
// password, salt, secret key and associated data. The product passes no key
// and no associated data (engine/argon2id.hpp); the published test vector
// uses both.
#include <cstdint>
#include <optional>
#include <span>

#include "engine/argon2/kernel.hpp"
#include "engine/argon2id.hpp"
#include "engine/error.hpp"

namespace zeran::argon2 {

struct Inputs {
  std::span<const std::uint8_t> password;
  std::span<const std::uint8_t> salt;
  std::span<const std::uint8_t> secret = {};
  std::span<const std::uint8_t> associatedData = {};
};

enum class Prefault {
  none,       // pages fault in on first touch, inside the first pass
  whole,      // the calling thread faults the whole area in before starting
  perThread,  // every thread faults in its own lanes, side by side
};

// How the work is laid out. None of it changes the result; tests force each
// kernel through here and benchmarks compare the choices.
struct Tuning {
  std::optional<Kernel> kernel{};    // default: defaultKernel()
  std::uint32_t lanesPerThread = 0;  // 0: one lane per thread while there are
                                     // processors for them, else shared evenly
  bool prefetch = true;
  // Ask for the old block of later passes two blocks ahead. By default on
  // with the AVX2 kernel where a thread fills two lanes or more: there it
  // measured 5-11 % faster in interleaved runs on two processors; with one
  // lane a thread it made no difference, and on the portable kernel it
  // was 5-9 % slower. Not yet timed on AVX-512 or NEON (argon2_bench
  // --levers), which keep it off.
  std::optional<bool> prefetchOld{};
  bool usePrepared = true;                  // take the area prepareFor made, when it fits
  Prefault prefault = Prefault::perThread;  // for an area not prepared ahead
};

// How many of `lanes` each thread fills under `tuning` (the last thread may
// fill fewer): one lane per thread while there are processors for them.
std::uint32_t lanesPerThread(const Tuning& tuning, std::uint32_t lanes);

// The lanes thread `thread` fills, `perThread` to a thread, and the blocks
// they hold (lanes of `laneLength` blocks each, side by side).
struct ThreadShare {
  std::uint32_t firstLane;
  std::uint32_t lanes;
  std::uint64_t firstBlock;
  std::uint64_t blocks;
};
ThreadShare threadShare(std::uint32_t thread, std::uint32_t perThread, std::uint32_t lanes,
                        std::uint32_t laneLength);

// Maps and faults in the working area of a computation with `params`, on a
// thread of its own, and returns at once; the next computation of that size
// takes the area instead of mapping its own (engine/argon2/prepared_memory.hpp).
void prepareFor(const Argon2Params& params);

// Fills `tag` (4 bytes or more) with Argon2id of `inputs`. Fails on
// parameters the standard does not allow and when memory or threads cannot
// be had. The working memory is wiped before it is released.
MaybeError argon2id(const Inputs& inputs, const Argon2Params& params, std::span<std::uint8_t> tag,
                    const Tuning& tuning = {});

}  // namespace zeran::argon2
