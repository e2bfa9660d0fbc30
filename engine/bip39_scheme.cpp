/*
 * Turns entropy into BIP39 words and checks words against their checksum. deriveBIP39Mnemonic
 * NFKD-normalises the secret and the passphrase, runs PBKDF2-HMAC-SHA512 over 2048 iterations with
 * the salt "mnemonic" plus the passphrase, and passes the first 16 or 32 bytes to mapToWords.
 * bip39WordsFromEntropy enters mapToWords directly. mapToWords appends the SHA-256 checksum bits,
 * cuts the result into 11-bit indices into the loaded list, and re-checks its own words with
 * verifyBIP39Checksum, so both depend on the same loaded list.
 */
#include "engine/bip39_scheme.hpp"

#include <cstdio>
#include <string>

#include "engine/crypto.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"
#include "engine/zeran_scheme.hpp"

namespace zeran {
namespace {

// The two shapes: 128 entropy bits plus 4 checksum bits give 132 = 12 × 11 bits, and 256 plus 8
// give 264 = 24 × 11.
struct Layout {
  int entropyBits;
  std::size_t entropyBytes;
  int checksumBits;
};

// The debug lines are the engine's only output, unstyled, on standard output.
void debugLine(std::string_view label, int value, bool hex) {
  // Holds the value of an int as decimal, or a byte as two hex digits, with room to spare.
  char text[16];
  std::snprintf(text, sizeof text, hex ? "%02x" : "%d", value);
  std::printf("%.*s: %s\n", static_cast<int>(label.size()), label.data(), text);
  std::fflush(stdout);
}

// The 11 bits of buffer starting at bit 11·i, most significant bit first.
unsigned indexAt(std::span<const std::uint8_t> buffer, std::size_t i) {
  // Example: i = 3 gives bit 33, byte d = 4, offset o = 1. With o ≤ 5 the 11 bits fit in two
  // bytes, shifted right by 16 − 11 − o; with o = 6 or 7 three bytes are needed, shifted by 24 −
  // 11 − o.
  const std::size_t bit = 11 * i;
  const std::size_t d = bit / 8;
  const std::size_t o = bit % 8;
  if (o <= 5) {
    // The last index reads the checksum byte: for 12 words, i = 11 gives d = 15 and reads bytes 15
    // and 16 of the 17-byte buffer.
    unsigned v = (unsigned{buffer[d]} << 8) | buffer[d + 1];
    return (v >> (5 - o)) & 0x7FF;
  }
  unsigned v = (unsigned{buffer[d]} << 16) | (unsigned{buffer[d + 1]} << 8) | buffer[d + 2];
  return (v >> (13 - o)) & 0x7FF;
}

// Maps entropy + checksum byte to words; `layout` fixes the counts.
Result<SecretText> mapToWords(std::span<const std::uint8_t> entropy, const Layout& layout,
                              int wordCount, bool debugEnabled) {
  Sha256Digest h = sha256(entropy);
  SecretBytes buffer(entropy);
  // Keeps the top checksumBits bits of the hash: 0xFF << 4 cast to a byte is 0xF0, and 0xFF << 0
  // is 0xFF for 8 bits.
  const auto mask = static_cast<std::uint8_t>(0xFF << (8 - layout.checksumBits));
  buffer.push_back(static_cast<std::uint8_t>(h[0] & mask));
  if (debugEnabled) {
    debugLine("First entropy byte", entropy[0], true);
    debugLine("Hash first byte", h[0], true);
    debugLine("Checksum value", h[0] >> (8 - layout.checksumBits), true);
    debugLine("Final checksum byte", buffer[buffer.size() - 1], true);
  }
  // The hash byte decides the last word's low bits, so the digest is wiped like the entropy.
  wipeMemory(h.data(), h.size());

  auto list = loadedWordlist();
  WordViews words;
  words.reserve(static_cast<std::size_t>(wordCount));
  for (std::size_t i = 0; i < static_cast<std::size_t>(wordCount); ++i) {
    unsigned index = indexAt(buffer.span(), i);
    if (index >= list.words.size()) {
      return fail("word index out of range: " + std::to_string(index));
    }
    words.push_back(list.words[index]);
  }
  // Rebuilds the bits from the chosen words and recomputes the checksum, catching any disagreement
  // between indexAt and the list.
  if (!verifyBIP39Checksum(std::span<const std::string_view>(words.data(), words.size()))) {
    return fail("generated mnemonic failed checksum validation");
  }
  return joinWords(words);
}

Layout layoutFor(int wordCount) {
  // Any count other than 12 gets the 24-word layout; the callers reject other counts first.
  return wordCount == 12 ? Layout{128, 16, 4} : Layout{256, 32, 8};
}

}  // namespace

Result<SecretText> deriveBIP39Mnemonic(const DerivationSettings& settings, std::string_view secret,
                                       std::string_view passphrase, int wordCount) {
  const bool debugEnabled = settings.debugEnabled;
  if (debugEnabled) {
    std::fputs("\n=== BIP39 DERIVATION DEBUG ===\n", stdout);
    std::fflush(stdout);
  }
  if (wordCount != 12 && wordCount != 24) {
    return fail("invalid BIP39 word count: " + std::to_string(wordCount) + " (must be 12 or 24)");
  }
  const Layout layout = layoutFor(wordCount);
  if (debugEnabled) {
    debugLine("Word count", wordCount, false);
    debugLine("Entropy bits", layout.entropyBits, false);
    debugLine("Entropy bytes", static_cast<int>(layout.entropyBytes), false);
    debugLine("Checksum bits", layout.checksumBits, false);
  }
  Result<SecretText> normalisedSecret = nfkd(secret);
  if (!normalisedSecret) return std::unexpected(normalisedSecret.error());
  const Result<SecretText> normalisedPassphrase = nfkd(passphrase);
  if (!normalisedPassphrase) return std::unexpected(normalisedPassphrase.error());
  // Moves the normalised secret into s, whose bytes become the PBKDF2 password.
  const SecretText s = std::move(*normalisedSecret);
  SecretText salt("mnemonic");
  salt.append(normalisedPassphrase->view());
  // Only the first E bytes are used: the entropy equals the start of the
  // BIP39 seed of a "mnemonic sentence" equal to the master secret.
  SecretBytes key(layout.entropyBytes + 1);
  pbkdf2HmacSha512(s.bytes(), salt.bytes(), 2048, key.span());
  return mapToWords(key.span().first(layout.entropyBytes), layout, wordCount, debugEnabled);
}

Result<SecretText> bip39WordsFromEntropy(std::span<const std::uint8_t> entropy) {
  if (entropy.size() != 16 && entropy.size() != 32) {
    return fail("invalid entropy length: " + std::to_string(entropy.size()));
  }
  int count = entropy.size() == 16 ? 12 : 24;
  return mapToWords(entropy, layoutFor(count), count, false);
}

bool verifyBIP39Checksum(std::span<const std::string_view> words) {
  auto list = loadedWordlist();
  if (list.words.empty()) return false;
  if (words.size() != 12 && words.size() != 24) return false;
  const Layout layout = layoutFor(static_cast<int>(words.size()));
  // (11·n + 7) / 8 bytes: 17 for 12 words and 33 for 24. Bits are only ever OR-ed in below.
  SecretBytes buffer((11 * words.size() + 7) / 8);
  std::size_t bit = 0;
  for (auto word : words) {
    auto it = list.index->find(word);
    if (it == list.index->end()) return false;
    const auto index = static_cast<unsigned>(it->second);
    // Writes each index most significant bit first, the same order indexAt reads.
    for (int b = 10; b >= 0; --b, ++bit) {
      if ((index >> b) & 1u) buffer[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    }
  }
  Sha256Digest h = sha256(buffer.span().first(layout.entropyBytes));
  const int shift = 8 - layout.checksumBits;
  // Compares the top checksum bits of the hash with the byte after the entropy; for 12 words the
  // shift by 4 drops that byte's four unused low bits.
  bool ok = (h[0] >> shift) == (buffer[layout.entropyBytes] >> shift);
  wipeMemory(h.data(), h.size());
  return ok;
}

}  // namespace zeran
