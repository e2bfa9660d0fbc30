#pragma once
// Argon2id (RFC 9106, version 0x13): the memory-hard step of the zeran scheme.
#include <cstdint>
#include <span>

#include "engine/error.hpp"

namespace zeran {

struct Argon2Params {
  std::uint32_t passes;     // t
  std::uint32_t memoryKiB;  // m, in 1 KiB blocks
  std::uint32_t lanes;      // p; each lane runs on a thread of its own
};

// The parameters of every zeran derivation: 8 passes over 256 MiB, 4 lanes.
inline constexpr Argon2Params kZeranArgon2 = {8, 262144, 4};

// Maps and faults in the working memory of the next Argon2id with `params`
// on a thread of its own and returns at once, so that the 256 MiB of fresh
// pages are ready before the secret is: call it before asking for the
// secret, or before the self-test, which then runs alongside. The memory
// holds nothing until that Argon2id takes it, and is wiped after as always.
void prepareArgon2idMemory(const Argon2Params& params = kZeranArgon2);

// Fills `tag` (4 bytes or more) with Argon2id of password and salt. The
// zeran scheme passes no secret key and no associated data; the start-up
// self-test passes both to check the published test vector. The working
// memory is wiped before release.
MaybeError argon2idHash(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        const Argon2Params& params, std::span<std::uint8_t> tag,
                        std::span<const std::uint8_t> secret = {},
                        std::span<const std::uint8_t> associatedData = {});

}  // namespace zeran
