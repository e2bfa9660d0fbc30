#pragma once
// The zeran scheme: HKDF-SHA256 salt from all inputs, Argon2id, optional
// SHA-256 stretching, HKDF-SHA256 expansion to 4 bytes a word, golden-ratio
// mixing into word indices. Two implementations must agree to the byte, so
// every byte entering a step is fixed here.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/argon2id.hpp"
#include "engine/crypto.hpp"
#include "engine/error.hpp"
#include "engine/secret.hpp"
#include "engine/settings.hpp"

namespace zeran {

// Words of a phrase, pointing into the loaded word list. The sequence itself
// reveals the phrase, so its storage is wiped like any secret.
using WordViews = std::vector<std::string_view, WipingAllocator<std::string_view>>;

// The most words one expansion can serve: HKDF-SHA256 gives at most 255
// blocks of 32 bytes, 4 bytes a word (2040).
inline constexpr int kMaxZeranWordCount = static_cast<int>(kHkdfSha256MaxOutput / 4);

// The phrase (words joined by single spaces) for secret and passphrase, with
// the settings' `derivationSalt`. Applies validateSecret and loads the word list itself.
// Counts outside 0..kMaxZeranWordCount are refused before anything is
// reserved for them.
Result<SecretText> deriveZERANMnemonic(const DerivationSettings& settings, std::string_view secret,
                                       std::string_view passphrase, int wordCount, int stretch);

// The same derivation with another Argon2id cost: only the start-up
// self-test uses it, to run the whole path cheaply.
Result<SecretText> deriveZERANMnemonicWithCost(const DerivationSettings& settings,
                                               std::string_view secret, std::string_view passphrase,
                                               int wordCount, int stretch,
                                               const Argon2Params& cost);

// 32 bytes: HKDF-SHA256, no salt, over
// derivationSalt|NFKD(secret)|n|ZERAN|NFKD(passphrase)|r.
Result<SecretBytes> deriveDerivationSalt(const DerivationSettings& settings,
                                         std::string_view secret, std::string_view passphrase,
                                         int wordCount, int stretch);

// 4 × wordCount bytes: Argon2id over NFKD(secret) + NFKD(passphrase), then
// stretching when stretch > 0, then HKDF-SHA256 with the derived salt.
Result<SecretBytes> expandEntropy(std::string_view secret, std::string_view passphrase,
                                  std::span<const std::uint8_t> salt, int wordCount, int stretch,
                                  const Argon2Params& cost = kZeranArgon2);

// `iterations` rounds of SHA-256 over the data followed by a big-endian round
// counter; fewer than 1 round returns the data unchanged.
SecretBytes stretchEntropy(std::span<const std::uint8_t> data, int iterations);

// Word i = list[(chunk_i XOR i·0x9E3779B1) mod 2048], chunk_i the i-th
// big-endian 32-bit value of the entropy.
Result<WordViews> generateWordsFromEntropy(std::span<const std::uint8_t> entropy, int count);

// Joins words with single spaces into secret storage.
SecretText joinWords(const WordViews& words);

}  // namespace zeran
