#include "engine/zeran_scheme.hpp"

#include <string>

#include "engine/argon2id.hpp"
#include "engine/crypto.hpp"
#include "engine/secret_rule.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"

namespace zeran {
namespace {

constexpr std::string_view kSaltLabel = "ZERAN-salt-derivation";
constexpr std::string_view kWordLabel = "ZERAN-word-derivation";
constexpr std::size_t kSaltSize = 32;
constexpr std::size_t kKeySize = 64;
constexpr std::uint32_t kGoldenRatio = 0x9E3779B1u;  // not 0x9E3779B9

// The largest count whose entropy HKDF-SHA256 can deliver.

}  // namespace

SecretText joinWords(const WordViews& words) {
  SecretText phrase;
  std::size_t total = words.empty() ? 0 : words.size() - 1;
  for (auto w : words) total += w.size();
  phrase.reserve(total);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) phrase.push_back(' ');
    phrase.append(words[i]);
  }
  return phrase;
}

Result<SecretBytes> deriveDerivationSalt(const DerivationSettings& settings,
                                         std::string_view secret, std::string_view passphrase,
                                         int wordCount, int stretch) {
  const std::string_view derivationSalt = settings.derivationSalt;
  Result<SecretText> normalisedSecret = nfkd(secret);
  if (!normalisedSecret) return std::unexpected(normalisedSecret.error());
  Result<SecretText> normalisedPassphrase = nfkd(passphrase);
  if (!normalisedPassphrase) return std::unexpected(normalisedPassphrase.error());
  const SecretText s = std::move(*normalisedSecret);
  const SecretText p = std::move(*normalisedPassphrase);
  // T = derivationSalt|s'|n|ZERAN|p'|r, integers in plain decimal.
  std::string n = std::to_string(wordCount);
  std::string r = std::to_string(stretch);
  SecretText input;
  input.reserve(derivationSalt.size() + s.size() + p.size() + n.size() + r.size() + 16);
  input.append(derivationSalt);
  input.append("|");
  input.append(s.view());
  input.append("|");
  input.append(n);
  input.append("|ZERAN|");
  input.append(p.view());
  input.append("|");
  input.append(r);
  SecretBytes salt(kSaltSize);
  if (auto err = hkdfSha256(input.bytes(), {}, kSaltLabel, salt.span())) {
    return std::unexpected(*err);
  }
  return salt;
}

SecretBytes stretchEntropy(std::span<const std::uint8_t> data, int iterations) {
  SecretBytes current(data);
  if (iterations < 1) return current;
  const std::size_t keep = std::min<std::size_t>(data.size(), 32);
  SecretBytes message;
  for (int i = 0; i < iterations; ++i) {
    message.clear();
    message.append(current.span());
    const auto counter = static_cast<std::uint32_t>(i);
    const std::uint8_t be[4] = {
        static_cast<std::uint8_t>(counter >> 24), static_cast<std::uint8_t>(counter >> 16),
        static_cast<std::uint8_t>(counter >> 8), static_cast<std::uint8_t>(counter)};
    message.append(be);
    Sha256Digest digest = sha256(message.span());
    current.clear();
    current.append(std::span<const std::uint8_t>(digest.data(), keep));
    wipeMemory(digest.data(), digest.size());
  }
  return current;
}

Result<SecretBytes> expandEntropy(std::string_view secret, std::string_view passphrase,
                                  std::span<const std::uint8_t> salt, int wordCount, int stretch,
                                  const Argon2Params& cost) {
  // Refuse impossible counts before any memory is reserved: before the
  // 256 MiB of Argon2id and before the entropy buffer.
  if (wordCount < 0) {
    return std::unexpected(Error::wrap("hkdf expansion failed",
                                       Error("invalid word count: " + std::to_string(wordCount))));
  }
  if (wordCount > kMaxZeranWordCount) {
    return std::unexpected(
        Error::wrap("hkdf expansion failed", Error("hkdf: entropy limit reached")));
  }
  Result<SecretText> normalisedSecret = nfkd(secret);
  if (!normalisedSecret) return std::unexpected(normalisedSecret.error());
  const Result<SecretText> normalisedPassphrase = nfkd(passphrase);
  if (!normalisedPassphrase) return std::unexpected(normalisedPassphrase.error());
  SecretText password = std::move(*normalisedSecret);
  password.append(normalisedPassphrase->view());

  SecretBytes key(kKeySize);
  if (auto err = argon2idHash(password.bytes(), salt, cost, key.span())) {
    return std::unexpected(Error::wrap("argon2id failed", *err));
  }
  password.clear();
  if (stretch > 0) key = stretchEntropy(key.span(), stretch);

  SecretBytes entropy(static_cast<std::size_t>(wordCount) * 4);
  if (auto err = hkdfSha256(key.span(), salt, kWordLabel, entropy.span())) {
    return std::unexpected(Error::wrap("hkdf expansion failed", *err));
  }
  return entropy;
}

Result<WordViews> generateWordsFromEntropy(std::span<const std::uint8_t> entropy, int count) {
  if (count < 0) return fail("invalid word count: " + std::to_string(count));
  const auto need = static_cast<std::size_t>(count) * 4;
  if (entropy.size() < need) {
    return fail("insufficient entropy: need " + std::to_string(need) + " bytes, have " +
                std::to_string(entropy.size()));
  }
  auto list = getWordlist();
  if (!list) return std::unexpected(list.error());
  const auto size = static_cast<std::uint32_t>(list->words.size());
  WordViews words;
  words.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    const std::uint8_t* b = entropy.data() + 4 * i;
    std::uint32_t v = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                      (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    std::uint32_t m = static_cast<std::uint32_t>(i) * kGoldenRatio;  // wraps mod 2^32
    words.push_back(list->words[(v ^ m) % size]);
  }
  return words;
}

Result<SecretText> deriveZERANMnemonic(const DerivationSettings& settings, std::string_view secret,
                                       std::string_view passphrase, int wordCount, int stretch) {
  return deriveZERANMnemonicWithCost(settings, secret, passphrase, wordCount, stretch,
                                     kZeranArgon2);
}

Result<SecretText> deriveZERANMnemonicWithCost(const DerivationSettings& settings,
                                               std::string_view secret, std::string_view passphrase,
                                               int wordCount, int stretch,
                                               const Argon2Params& cost) {
  if (auto err = validateSecret(secret)) return std::unexpected(*err);
  if (auto err = ensureWordlistLoaded()) return std::unexpected(*err);
  auto salt = deriveDerivationSalt(settings, secret, passphrase, wordCount, stretch);
  if (!salt) return std::unexpected(Error::wrap("salt derivation failed", salt.error()));
  auto entropy = expandEntropy(secret, passphrase, salt->span(), wordCount, stretch, cost);
  if (!entropy) return std::unexpected(Error::wrap("entropy expansion failed", entropy.error()));
  auto words = generateWordsFromEntropy(entropy->span(), wordCount);
  if (!words) return std::unexpected(Error::wrap("word generation failed", words.error()));
  return joinWords(*words);
}

}  // namespace zeran
