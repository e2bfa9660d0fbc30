#pragma once
// A working area mapped and faulted in ahead of the computation that needs
// it: faulting in 256 MiB of fresh pages takes tens of milliseconds, which a
// program can spend while its user types or while it checks itself instead
// of after the secret arrives. One area at a time, for the whole process;
// it holds nothing but zeros until a computation takes it, and that
// computation wipes it as it wipes any working area.
#include <cstdint>
#include <optional>

#include "engine/argon2/memory.hpp"

namespace zeran::argon2 {

// Starts mapping and faulting in `blocks` blocks on a thread of its own, and
// returns at once. Does nothing when an area is already prepared or being
// prepared, or when no thread can be had (the computation then maps its
// own, as it would have).
void prepareMemory(std::uint64_t blocks);

// Waits until an area being prepared is ready (for benchmarks, which time
// the preparation apart from the computation).
void awaitPreparedMemory();

// The prepared area when it has `blocks` blocks, at once: its faulting in
// stops where it got to, and the computation's own threads fault in the
// rest. Nothing when none was prepared, another computation took it or it
// has another size (it is then left for a computation of its own size).
std::optional<BlockMemory> takePreparedMemory(std::uint64_t blocks);

}  // namespace zeran::argon2
