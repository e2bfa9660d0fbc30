#include "engine/secret_strength.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zeran {
namespace {

// The estimate's order of magnitude and the warning decision in each mode.
// The bounds are wide on purpose (zxcvbn may be retuned); what must not
// change is which side of a century each secret falls on.
TEST(SecretStrength, EstimatesAndWarnings) {
  struct Case {
    const char* name;
    std::string secret;
    std::string passphrase;
    double minLog10, maxLog10;
    bool warnZeran, warnBip39;
  };
  const Case cases[] = {
      {"common password and digit", "password1", "", 0, 2, true, true},
      {"leet dictionary word", "Tr0ub4dor&3", "", 13, 15, true, true},
      {"four common words run together", "correcthorsebatterystaple", "", 13, 15.5, true, true},
      {"four words with spaces", "correct horse battery staple", "", 20, 22.5, false, false},
      // Between the two modes' thresholds: a guess costs about a thousand
      // times more in the zeran mode.
      {"three list words and a digit", "zoo-abandon-river-7", "", 18, 19.5, false, true},
      {"random 16 characters", "x7#Kp2!vQ9zL@m4R", "", 24, 26, false, false},
      {"weak secret, strong passphrase", "Tr0ub4dor&3", "x7#Kp2!vQ9zL@m4R", 35, 45, false, false},
      {"weak passphrase adds little", "Tr0ub4dor&3", "1", 13, 16, true, true},
      // Outside ASCII: accents cost nothing, other scripts a letter apiece.
      {"accented repeats", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "", 0, 4, true,
       true},
      {"Spanish word with an accent", "contrase\u00f1a", "", 6, 9, true, true},
      {"Cyrillic word and digits", "\u043f\u0430\u0440\u043e\u043b\u044c12", "", 10, 13, true,
       true},
      {"Japanese, nine characters", "\u65e5\u672c\u8a9e\u306e\u30d1\u30b9\u30ef\u30fc\u30c9", "", 8,
       11, true, true},
      {"1,000 times one letter", std::string(1000, 'a'), "", 0, 4, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double log10 = estimateGuessesLog10(c.secret, c.passphrase);
    EXPECT_GE(log10, c.minLog10);
    EXPECT_LE(log10, c.maxLog10);
    EXPECT_EQ(secretStrengthWarning(c.secret, c.passphrase, kModeZeran).has_value(), c.warnZeran);
    EXPECT_EQ(secretStrengthWarning(c.secret, c.passphrase, kModeBip39).has_value(), c.warnBip39);
  }
}

// Only the beginning is analysed, which keeps the estimate fast for any
// length; a long random secret stays far from a warning, and characters past
// the cut change nothing.
TEST(SecretStrength, LongSecretsAreCutAtTheAnalysedLength) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> letter(0, 35);
  std::string secret;
  for (int i = 0; i < 1000; ++i) {
    const int v = letter(random);
    secret.push_back(static_cast<char>(v < 26 ? 'a' + v : '0' + v - 26));
  }
  const double whole = estimateGuessesLog10(secret, "");
  EXPECT_EQ(whole, estimateGuessesLog10(secret.substr(0, kStrengthAnalysedLength), ""));
  EXPECT_EQ(whole, estimateGuessesLog10(secret, "passphrase past the cut"));
  EXPECT_GT(whole, 60);
  EXPECT_FALSE(secretStrengthWarning(secret, "", kModeBip39));
  // The cut counts characters, not bytes: 1,000 Cyrillic letters are cut
  // like 1,000 ASCII ones.
  std::string cyrillic;
  for (int i = 0; i < 1000; ++i) cyrillic += "\u0436";
  EXPECT_EQ(estimateGuessesLog10(cyrillic, ""),
            estimateGuessesLog10(
                std::string(kStrengthAnalysedLength, static_cast<char>('a' + 0x436 % 26)), ""));
}

// A NUL inside the text (possible from the web API's JSON) must not end the
// analysis early and make the secret look weaker or stronger than its text.
TEST(SecretStrength, EmbeddedNulIsAnOrdinaryCharacter) {
  const std::string secret("x7#Kp2!v\0Q9zL@m4R", 17);
  EXPECT_GT(estimateGuessesLog10(secret, ""), 20);
}

TEST(SecretStrength, WarningText) {
  EXPECT_EQ(*secretStrengthWarning("password1", "", kModeBip39),
            "This secret could be guessed in under a second by a well-equipped attacker (bip39 "
            "mode). A longer secret of unrelated words is much stronger.");
  EXPECT_EQ(*secretStrengthWarning("Tr0ub4dor&3", "", kModeZeran),
            "This secret could be guessed in about 2 years by a well-equipped attacker (zeran "
            "mode). A longer secret of unrelated words is much stronger.");
}

TEST(SecretStrength, DescribeDuration) {
  constexpr double kDay = 86400;
  constexpr double kYear = 365.25 * kDay;
  const std::pair<double, const char*> cases[] = {
      {0, "under a second"},
      {0.999, "under a second"},
      {1, "about 1 second"},
      {59, "about 59 seconds"},
      {60, "about 1 minute"},
      {150, "about 3 minutes"},
      {3 * 3600, "about 3 hours"},
      {3 * kDay, "about 3 days"},
      {kYear / 12 * 5, "about 5 months"},
      {kYear, "about 1 year"},
      {99 * kYear, "about 99 years"},
  };
  for (const auto& [seconds, want] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(describeDuration(seconds), want);
  }
}

}  // namespace
}  // namespace zeran
