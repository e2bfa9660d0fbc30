#pragma once
// The 1 KiB memory block of Argon2: 128 little-endian 64-bit words.
#include <cstddef>
#include <cstdint>

namespace zeran::argon2 {

inline constexpr std::size_t kBlockWords = 128;
inline constexpr std::size_t kBlockBytes = 1024;

// Aligned to the cache line so that a block never straddles one more line
// than it needs and the vector kernels may use aligned loads.
struct alignas(64) Block {
  std::uint64_t v[kBlockWords];
};

static_assert(sizeof(Block) == kBlockBytes);

}  // namespace zeran::argon2
