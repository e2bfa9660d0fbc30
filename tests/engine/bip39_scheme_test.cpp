/*
 * Tests the BIP39 path of the engine: word encoding of entropy against the standard English
 * vectors, and the derivation that turns a master secret and passphrase into a 12- or 24-word
 * mnemonic. Each test starts from the word list the fixture loads, since encoding and checksum
 * checks look words up in it. The derivation tests compare against the vectors' seeds, against
 * each other across word counts, and against the same input in another Unicode form or with zeran
 * settings changed. The last tests cover refused word counts, checksum rejection and the debug
 * lines written to stdout.
 */
#include "engine/bip39_scheme.hpp"

#include <gtest/gtest.h>

#include "engine/settings.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"
#include "test_support.hpp"

namespace zeran {
namespace {

using test::fromHex;

class Bip39 : public ::testing::Test {
 protected:
  // Every test needs the list loaded; an error here stops the test before any lookup is made.
  void SetUp() override { ASSERT_FALSE(loadWordlist()); }
};

TEST_F(Bip39, EntropyToWordsMatchesTheStandardVectors) {
  const auto vectors = test::loadVectors("bip39-english.json");
  for (const auto& c : vectors["cases"]) {
    SCOPED_TRACE(c["mnemonic"].get<std::string>());
    auto got = bip39WordsFromEntropy(fromHex(c["entropy"].get<std::string>()));
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->view(), c["mnemonic"].get<std::string>());
  }
}

// A master secret equal to a vector's mnemonic, with its passphrase, gives as
// entropy the first 16 or 32 bytes of that vector's seed.
TEST_F(Bip39, EntropyIsTheStartOfTheStandardSeed) {
  const auto vectors = test::loadVectors("bip39-english.json");
  for (const auto& c : vectors["cases"]) {
    const std::string mnemonic = c["mnemonic"];
    SCOPED_TRACE(mnemonic);
    auto seed = fromHex(c["seed"].get<std::string>());
    // 12 words carry 128 bits of entropy (16 bytes) and 24 words carry 256 bits (32 bytes), so
    // each count takes its own prefix of the same seed.
    for (int count : {12, 24}) {
      std::size_t bytes = count == 12 ? 16 : 32;
      auto want = bip39WordsFromEntropy(std::span(seed).first(bytes));
      auto got = deriveBIP39Mnemonic({}, mnemonic, c["passphrase"].get<std::string>(), count);
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(got->view(), want->view());
    }
  }
}

TEST_F(Bip39, TwelveWordsShareElevenWithTwentyFour) {
  auto twelve = deriveBIP39Mnemonic({}, "correct horse battery staple", "", 12);
  auto twentyFour = deriveBIP39Mnemonic({}, "correct horse battery staple", "", 24);
  ASSERT_TRUE(twelve && twentyFour);
  auto a = splitAtUnicodeSpace(twelve->view());
  auto b = splitAtUnicodeSpace(twentyFour->view());
  ASSERT_EQ(a.size(), 12u);
  ASSERT_EQ(b.size(), 24u);
  // Eleven words hold 121 bits, inside the 128 that the 16-byte entropy shares with the start of
  // the 32-byte entropy; the twelfth word differs because in a 12-word phrase its last 4 bits are
  // checksum.
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 11, b.begin()));
  EXPECT_TRUE(verifyBIP39Checksum(a));
  EXPECT_TRUE(verifyBIP39Checksum(b));
}

TEST_F(Bip39, NormalisesAndIgnoresZeranSettings) {
  // NFKD maps é and e followed by U+0301 to the same sequence, so both spellings must give one
  // mnemonic.
  auto composed = deriveBIP39Mnemonic({}, "caf\u00e9 secret", "pa\u00df\u00e9", 12);
  auto decomposed = deriveBIP39Mnemonic({}, "cafe\u0301 secret", "pa\u00dfe\u0301", 12);
  ASSERT_TRUE(composed && decomposed);
  EXPECT_EQ(composed->view(), decomposed->view());

  // The derivation salt is a zeran setting; the BIP39 path must not read it.
  auto custom = deriveBIP39Mnemonic({.derivationSalt = "MY-CUSTOM-SALT-2024"}, "caf\u00e9 secret",
                                    "pa\u00df\u00e9", 12);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->view(), composed->view());
}

TEST_F(Bip39, RefusesOtherWordCounts) {
  for (int count : {0, 15, 18, 21, 25, -1}) {
    SCOPED_TRACE(count);
    auto got = deriveBIP39Mnemonic({}, "correct horse battery staple", "", count);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(),
              "invalid BIP39 word count: " + std::to_string(count) + " (must be 12 or 24)");
  }
}

TEST_F(Bip39, ChecksumTest) {
  const std::vector<std::string_view> valid = {"abandon", "abandon", "abandon", "abandon",
                                               "abandon", "abandon", "abandon", "abandon",
                                               "abandon", "abandon", "abandon", "about"};
  EXPECT_TRUE(verifyBIP39Checksum(valid));
  struct Case {
    const char* name;
    std::vector<std::string_view> words;
  };
  auto with = [&](std::size_t i, std::string_view w) {
    auto words = valid;
    words[i] = w;
    return words;
  };
  auto fifteen = valid;
  fifteen.insert(fifteen.end(), {"abandon", "abandon", "abandon"});
  const Case cases[] = {
      {"lowest bit of the last index flipped", with(11, "able")},  // about=3, able=2
      {"upper-case word", with(0, "Abandon")},
      {"word outside the list", with(5, "abandonx")},
      {"padded word", with(5, " abandon")},
      {"15 list words", fifteen},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(verifyBIP39Checksum(c.words));
  }
}

TEST_F(Bip39, DebugLines) {
  const DerivationSettings debug{.debugEnabled = true};
  ::testing::internal::CaptureStdout();
  auto got = deriveBIP39Mnemonic(debug, "correct horse battery staple", "", 12);
  auto bad = deriveBIP39Mnemonic(debug, "correct horse battery staple", "", 18);
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(got);
  ASSERT_FALSE(bad);

  const std::string header = "\n=== BIP39 DERIVATION DEBUG ===\n";
  ASSERT_EQ(out.rfind(header, 0), 0u) << out;
  auto second = out.find(header, 1);
  ASSERT_NE(second, std::string::npos);
  // The 18-word call prints the header and then fails on the count before writing any row, so
  // nothing follows the second header.
  EXPECT_EQ(out.substr(second), header) << "the header precedes the count error";

  // Nine lines after the empty line for a 12-word derivation.
  std::string first = out.substr(header.size(), second - header.size());
  std::vector<std::string> rows;
  // Each row of the first section ends in a newline, so the loop stops once pos passes the final
  // one.
  for (std::size_t pos = 0; pos < first.size();) {
    auto end = first.find('\n', pos);
    rows.push_back(first.substr(pos, end - pos));
    pos = end + 1;
  }
  ASSERT_EQ(rows.size(), 8u);  // plus the header line: nine
  EXPECT_EQ(rows[0], "Word count: 12");
  EXPECT_EQ(rows[1], "Entropy bits: 128");
  // 128 entropy bits divided by 32 give the 4 checksum bits on the next row.
  EXPECT_EQ(rows[2], "Entropy bytes: 16");
  EXPECT_EQ(rows[3], "Checksum bits: 4");
  ASSERT_EQ(rows[4].rfind("First entropy byte: ", 0), 0u);
  ASSERT_EQ(rows[5].rfind("Hash first byte: ", 0), 0u);
  ASSERT_EQ(rows[6].rfind("Checksum value: ", 0), 0u);
  ASSERT_EQ(rows[7].rfind("Final checksum byte: ", 0), 0u);
  // The byte a row ends with, in two hex digits.
  auto byteOf = [](const std::string& row) {
    return int{fromHex(row.substr(row.rfind(' ') + 1)).at(0)};
  };
  // With 4 checksum bits the checksum is the hash byte's top nibble: a hash byte 9c gives checksum
  // value 09 and final checksum byte 90.
  EXPECT_EQ(byteOf(rows[7]), byteOf(rows[5]) & 0xF0);
  EXPECT_EQ(byteOf(rows[6]), byteOf(rows[5]) >> 4);
  // The value is printed as exactly two hex digits, which byteOf needs to parse it as one byte.
  EXPECT_EQ(rows[6].size(), std::string("Checksum value: 00").size());

  // Without the flag the engine writes nothing.
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(deriveBIP39Mnemonic({}, "correct horse battery staple", "", 12));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace zeran
