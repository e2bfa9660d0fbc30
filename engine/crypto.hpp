#pragma once
// Thin wrappers over OpenSSL for the primitives the schemes use.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/error.hpp"

namespace zeran {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Routes OpenSSL's heap through functions that wipe every block before it is
// given back. OpenSSL copies what its KDF contexts are handed and frees some
// of those copies unwiped (PBKDF2's and HKDF's salts: in bip39 mode the salt
// holds the passphrase, in zeran mode HKDF's salt is the derived salt), so
// every copy it makes, now or in a later release, is wiped like ours.
// OpenSSL takes the functions only before its first allocation: call this
// first thing in main, before anything else touches OpenSSL. Returns false
// when that moment has passed; true again once installed.
bool installWipingOpenSslAllocator() noexcept;

// HKDF-SHA256 delivers at most 255 blocks of 32 bytes.
inline constexpr std::size_t kHkdfSha256MaxOutput = 255 * 32;

Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// HKDF-SHA256 (RFC 5869), extract then expand, filling `out`. An empty salt
// means "no salt" (HMAC keyed with 32 zero bytes, as the RFC prescribes).
// Fails with "hkdf: entropy limit reached" when out is longer than 8,160
// bytes; callers test that before they reserve memory for the output.
MaybeError hkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                      std::string_view info, std::span<std::uint8_t> out);

// AES-256-GCM with a 12-byte IV and a 16-byte tag. Seal writes the
// ciphertext followed by the tag into `out`, which holds exactly
// plaintext.size() + 16 bytes. Open checks the tag of `sealed` (ciphertext
// then tag) and writes the plaintext into `out` (sealed.size() - 16 bytes);
// false, with `out` wiped, when the tag does not match or the sizes are
// wrong. A key must never seal two messages under the same IV.
inline constexpr std::size_t kAesGcmKeyBytes = 32;
inline constexpr std::size_t kAesGcmIvBytes = 12;
inline constexpr std::size_t kAesGcmTagBytes = 16;
MaybeError aes256GcmSeal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> out);
bool aes256GcmOpen(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                   std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out);

// PBKDF2-HMAC-SHA512 (RFC 8018), filling `out`.
void pbkdf2HmacSha512(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      unsigned iterations, std::span<std::uint8_t> out);

// Bytes from the system's cryptographic random source.
MaybeError randomBytes(std::span<std::uint8_t> out);

// Equal length and equal bytes, in time independent of where they differ.
bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

inline std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zeran
