// The product's Argon2id: the system's own core, without secret key or
// associated data.
#include "engine/argon2id.hpp"

#include "engine/argon2/argon2id_core.hpp"

namespace zeran {

MaybeError argon2idHash(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        const Argon2Params& params, std::span<std::uint8_t> tag) {
  return argon2::argon2id({.password = password, .salt = salt}, params, tag);
}

}  // namespace zeran
