#pragma once
// The bip39 scheme: 12 or 24 words in the BIP39 format, with the entropy
// taken from PBKDF2-HMAC-SHA512 over the master secret (BIP39 salt rule)
// instead of from random numbers. Checksum and word mapping follow BIP39.
#include <span>
#include <string_view>

#include "engine/error.hpp"
#include "engine/secret.hpp"
#include "engine/settings.hpp"

namespace zeran {

// Does not apply validateSecret and does not load the word list: the front
// ends do both first. Writes diagnostic lines to standard output when the
// settings' `debugEnabled` is set; the derivation salt plays no part.
Result<SecretText> deriveBIP39Mnemonic(const DerivationSettings& settings, std::string_view secret,
                                       std::string_view passphrase, int wordCount);

// True for 12 or 24 words of the loaded list (matched byte for byte) whose
// checksum bits are right.
bool verifyBIP39Checksum(std::span<const std::string_view> words);

// Entropy (16 or 32 bytes) to words, with the BIP39 checksum appended. Used
// by the derivation; exposed for the published entropy-to-words vectors.
Result<SecretText> bip39WordsFromEntropy(std::span<const std::uint8_t> entropy);

}  // namespace zeran
