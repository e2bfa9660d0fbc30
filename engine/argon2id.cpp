// The product's Argon2id: the system's own core.
#include "engine/argon2id.hpp"

#include "engine/argon2/argon2id_core.hpp"

namespace zeran {

// Forwards to the core's prepareFor, which starts preparing the working area for these parameters.
void prepareArgon2idMemory(const Argon2Params& params) { argon2::prepareFor(params); }

MaybeError argon2idHash(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        const Argon2Params& params, std::span<std::uint8_t> tag,
                        std::span<const std::uint8_t> secret,
                        std::span<const std::uint8_t> associatedData) {
  // Aggregate initialisation fills the core's input fields in declaration order, so password,
  // salt, secret and associated data must stay in that order.
  return argon2::argon2id({password, salt, secret, associatedData}, params, tag);
}

}  // namespace zeran
