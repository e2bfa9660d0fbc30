// The zeran scheme's steps, without the 256 MiB Argon2id: salt, stretching,
// word mapping, and the refusals that must come before any memory is taken.
#include "engine/zeran_scheme.hpp"

#include <gtest/gtest.h>

#include <set>

#include "engine/crypto.hpp"
#include "engine/settings.hpp"
#include "engine/wordlist.hpp"
#include "test_support.hpp"

namespace zeran {
namespace {

using test::toHex;

std::string saltHex(std::string_view secret, std::string_view passphrase, int n, int r,
                    std::string_view derivationSalt = kDefaultDerivationSalt) {
  auto salt = deriveDerivationSalt({.derivationSalt = std::string(derivationSalt)}, secret,
                                   passphrase, n, r);
  EXPECT_TRUE(salt);
  return salt ? toHex(salt->span()) : "";
}

TEST(DeriveDerivationSalt, IsHkdfOfTheSaltInputText) {
  // T = derivationSalt|s'|n|ZERAN|p'|r, HKDF-SHA256 without salt.
  const std::string text = "PLOVER-7-CANOPY-RIDGEWALK|cafe\u0301 secret|-9|ZERAN||-3";
  std::vector<std::uint8_t> want(32);
  ASSERT_FALSE(hkdfSha256(asBytes(text), {}, "ZERAN-salt-derivation", want));
  EXPECT_EQ(saltHex("caf\u00e9 secret", "", -9, -3), toHex(want));
}

TEST(DeriveDerivationSalt, EveryInputCounts) {
  const std::string base = saltHex("correct horse battery staple", "", 27, 0);
  std::set<std::string> seen = {base};
  for (const auto& other : {saltHex("correct horse battery stapler", "", 27, 0),
                            saltHex("correct horse battery staple", "x", 27, 0),
                            saltHex("correct horse battery staple", "", 18, 0),
                            saltHex("correct horse battery staple", "", 27, 1),
                            saltHex("correct horse battery staple", "", 27, -3)}) {
    EXPECT_TRUE(seen.insert(other).second) << "two inputs gave the same salt";
  }
  EXPECT_NE(saltHex("correct horse battery staple", "", 27, 0, "MY-CUSTOM-SALT-2024"), base);
}

TEST(DeriveDerivationSalt, NormalisesSecretAndPassphraseOnly) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"precomposed vs combining accent", "caf\u00e9 au lait", "cafe\u0301 au lait"},
      {"full-width vs ASCII letters", "\uff43\uff4f\uff52\uff52\uff45\uff43\uff54 horse",
       "correct horse"},
      {"full-width vs ASCII digits", "\uff11\uff12\uff13\uff14\uff15\uff16\uff17\uff18",
       "12345678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(saltHex(c.a, c.b, 27, 0), saltHex(c.b, c.a, 27, 0));
    EXPECT_EQ(saltHex(c.a, "", 27, 0), saltHex(c.b, "", 27, 0));
    EXPECT_EQ(saltHex("correct horse", c.a, 27, 0), saltHex("correct horse", c.b, 27, 0));
  }
  // The custom derivation salt goes in byte for byte.
  EXPECT_NE(saltHex("correct horse", "", 27, 0, "cafe\u0301"),
            saltHex("correct horse", "", 27, 0, "caf\u00e9"));
}

TEST(StretchEntropy, CounterAndLength) {
  std::vector<std::uint8_t> data(64);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(toHex(stretchEntropy(data, 0).span()), toHex(data));
  EXPECT_EQ(toHex(stretchEntropy(data, -5).span()), toHex(data));

  std::vector<std::uint8_t> first = data;
  first.insert(first.end(), {0, 0, 0, 0});
  auto d1 = sha256(first);
  EXPECT_EQ(toHex(stretchEntropy(data, 1).span()), toHex(d1));
  std::vector<std::uint8_t> second(d1.begin(), d1.end());
  second.insert(second.end(), {0, 0, 0, 1});
  EXPECT_EQ(toHex(stretchEntropy(data, 2).span()), toHex(sha256(second)));

  // A short input keeps its own length.
  std::vector<std::uint8_t> shortData = {1, 2, 3};
  EXPECT_EQ(stretchEntropy(shortData, 3).size(), 3u);
}

TEST(GenerateWordsFromEntropy, GoldenRatioMixing) {
  ASSERT_FALSE(loadWordlist());
  struct Case {
    std::vector<std::uint8_t> entropy;
    int count;
    const char* want;
  };
  const Case cases[] = {
      // Indices 0, 433, 866: only the mixing constant moves them.
      {std::vector<std::uint8_t>(12, 0), 3, "abandon curtain hobby"},
      {{0xff, 0xff, 0xff, 0xff}, 1, "zoo"},
      {std::vector<std::uint8_t>(12, 0), 2, "abandon curtain"},  // extra entropy is ignored
      {{}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    auto words = generateWordsFromEntropy(c.entropy, c.count);
    ASSERT_TRUE(words) << words.error().message();
    EXPECT_EQ(joinWords(*words).view(), c.want);
  }
  auto shortOne = generateWordsFromEntropy(std::vector<std::uint8_t>(7, 0), 2);
  ASSERT_FALSE(shortOne);
  EXPECT_EQ(shortOne.error().message(), "insufficient entropy: need 8 bytes, have 7");
}

// Counts the expansion cannot serve are refused at once: no Argon2id run, no
// buffer for 4 × n bytes, no crash, whatever the count.
TEST(DeriveZERANMnemonic, RefusesImpossibleCountsBeforeDeriving) {
  struct Case {
    int count;
    const char* want;
  };
  const Case cases[] = {
      {2041, "entropy expansion failed: hkdf expansion failed: hkdf: entropy limit reached"},
      {300000000, "entropy expansion failed: hkdf expansion failed: hkdf: entropy limit reached"},
      {2147483647, "entropy expansion failed: hkdf expansion failed: hkdf: entropy limit reached"},
      {-1, "entropy expansion failed: hkdf expansion failed: invalid word count: -1"},
      {-2147483647 - 1,
       "entropy expansion failed: hkdf expansion failed: invalid word count: -2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    auto got = deriveZERANMnemonic({}, "correct horse battery staple", "", c.count, 0);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.want);
    ASSERT_NE(got.error().cause(), nullptr);
    EXPECT_EQ(got.error().root().message(), c.count > 0
                                                ? "hkdf: entropy limit reached"
                                                : "invalid word count: " + std::to_string(c.count));
  }
}

TEST(DeriveZERANMnemonic, AppliesTheSecretRuleFirst) {
  auto got = deriveZERANMnemonic({}, "1234567", "", 27, 0);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "secret must be at least 8 characters");
  got = deriveZERANMnemonic({}, "12345678", "", 2041, 0);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            "secret cannot be numbers only - please include letters or symbols");
}

}  // namespace
}  // namespace zeran
