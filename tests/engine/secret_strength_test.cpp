#include "engine/secret_strength.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/secret_rule.hpp"
#include "engine/wordlist.hpp"

namespace zeran {
namespace {

std::vector<std::string> listWords() {
  auto list = getWordlist();
  if (!list) return {};
  return {list->words.begin(), list->words.end()};
}

bool warns(const std::string& secret, Mode mode) {
  return secretStrengthWarning(secret, "", mode).has_value();
}

// Draws below n from the generator's own output, which the standard fixes to
// the bit; its distributions are not, and would give each C++ library (the
// host's and the phone build's) other secrets to test.
std::size_t drawBelow(std::mt19937& random, std::size_t n) { return random() % n; }

// k words drawn at random from the list are worth k * log10(2048) guesses
// however they are joined. Each mode's line falls between two counts: below
// it the secret must be warned about, above it not, and only the counts on
// either side of the line may go either way (zxcvbn prices the commonest
// words lower than the list does).
TEST(SecretStrength, RandomListWordsAreWarnedByTheirRealStrength) {
  const std::vector<std::string> words = listWords();
  ASSERT_EQ(words.size(), 2048u);
  std::mt19937 random(2048);
  for (const Mode mode : {kModeZeran, kModeBip39}) {
    const double line = std::log10(kWarnBelowSeconds) + std::log10(secondsToGuess(0, mode)) * -1;
    // the first count whose real strength is at or above the line
    const int edge = static_cast<int>(std::ceil(line / std::log10(2048.0)));
    for (const std::string separator : {" ", "-", ".", "_", ",", ", ", ""}) {
      for (int k = 2; k <= edge + 3; ++k) {
        if (k == edge - 1 || k == edge) continue;
        // Above the line a draw made only of the commonest English words
        // ("you", "pass", "food") may still be warned, since zxcvbn ranks
        // such words far above 1 in 2048: one sample in twelve at most.
        int warnedAboveTheLine = 0;
        for (int sample = 0; sample < 12; ++sample) {
          std::string secret;
          for (int i = 0; i < k; ++i) {
            secret += (i ? separator : "") + words[drawBelow(random, words.size())];
          }
          if (validateSecret(secret)) continue;  // too short to be a secret at all
          SCOPED_TRACE(std::string(mode) + ": " + secret);
          if (k < edge) {
            EXPECT_TRUE(warns(secret, mode));
          } else if (warns(secret, mode)) {
            ++warnedAboveTheLine;
          }
        }
        EXPECT_LE(warnedAboveTheLine, 1)
            << mode << ", " << k << " words joined by \"" << separator << "\"";
      }
    }
  }
}

// What a searcher tries first, in any case, spacing, punctuation and layout.
TEST(SecretStrength, MustWarn) {
  struct Case {
    const char* name;
    std::string secret;
    WeakPoint weakPoint;
  };
  const Case cases[] = {
      {"the example passphrase", "correct horse battery staple", WeakPoint::wellKnownPhrase},
      {"the same, title case and hyphens", "Correct-Horse-Battery-Staple",
       WeakPoint::wellKnownPhrase},
      {"the pangram", "The quick brown fox jumps over the lazy dog.", WeakPoint::wellKnownPhrase},
      {"Hamlet", "To be, or not to be", WeakPoint::wellKnownPhrase},
      {"Hamlet with a year", "tobeornottobe1999", WeakPoint::wellKnownPhrase},
      {"Genesis 1:1", "In the beginning God created the heaven and the earth.",
       WeakPoint::wellKnownPhrase},
      {"a verse cut short", "For God so loved the world", WeakPoint::wellKnownPhrase},
      {"a fortune", "A horse! A horse! My kingdom for a horse!", WeakPoint::wellKnownPhrase},
      {"a phrase and two letters", "may the force be with youxy", WeakPoint::wellKnownPhrase},
      {"the BIP39 test phrase",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "about",
       WeakPoint::wellKnownPhrase},
      {"another BIP39 test phrase",
       "legal winner thank year wave sausage worth useful legal winner thank yellow",
       WeakPoint::wellKnownPhrase},
      {"one word four times", "bitcoin bitcoin bitcoin bitcoin", WeakPoint::repeatedWord},
      {"a list word four times", "timber-timber-timber-timber", WeakPoint::repeatedWord},
      {"a common password", "password1", WeakPoint::commonPassword},
      {"Russian keyboard row", "йцукенгшщзхъ", WeakPoint::keyboardRow},
      {"Russian keyboard row, upper case", "ЙЦУКЕНГШЩЗХЪ", WeakPoint::keyboardRow},
      {"Russian keys of a leaked password", "йцукенгшщз", WeakPoint::commonPassword},
      {"Greek keyboard row", "ερτυθιοπ", WeakPoint::keyboardRow},
      {"qwerty typed in Russian", "йцукен123", WeakPoint::commonPassword},
      {"a keyboard row", "qwertyuiop[]", WeakPoint::keyboardRow},
      {"Korean password and digits", "비밀번호1234", WeakPoint::commonPassword},
      {"Russian password and digits", "пароль12", WeakPoint::commonPassword},
      {"Spanish password", "contraseña", WeakPoint::commonPassword},
      {"a date", "19800412", WeakPoint::none},  // refused by the rule; estimated all the same
      {"a name and a date", "michael1980-04-12", WeakPoint::none},
      {"three list words and a digit", "zoo-abandon-river-7", WeakPoint::commonWords},
      {"four list words with spaces", "ozone drill grab fiber", WeakPoint::commonWords},
      {"a weak passphrase adds little", "Tr0ub4dor&3", WeakPoint::none},
      {"accented repeats", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       WeakPoint::repeatedWord},
      {"1,000 times one letter", std::string(1000, 'a'), WeakPoint::repeatedWord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(warns(c.secret, kModeZeran));
    EXPECT_TRUE(warns(c.secret, kModeBip39));
    if (c.weakPoint != WeakPoint::none) {
      EXPECT_EQ(estimateStrength(c.secret, "").weakPoint, c.weakPoint);
    }
  }
}

// Random secrets of the sizes the warning recommends, and strong secrets
// that merely contain a known phrase or a weak part.
TEST(SecretStrength, MustNotWarn) {
  const std::vector<std::string> words = listWords();
  ASSERT_EQ(words.size(), 2048u);
  std::mt19937 random(12);
  const auto printable = [&random] { return static_cast<char>(33 + drawBelow(random, 94)); };
  for (int sample = 0; sample < 40; ++sample) {
    std::string six, seven, twelve, sixteen;
    for (int i = 0; i < 7; ++i) {
      const std::string& word = words[drawBelow(random, words.size())];
      if (i < 6) six += (i ? " " : "") + word;
      seven += (i ? "-" : "") + word;
    }
    for (int i = 0; i < 12; ++i) twelve.push_back(printable());
    for (int i = 0; i < 16; ++i) sixteen.push_back(printable());
    SCOPED_TRACE(six + " / " + seven + " / " + twelve + " / " + sixteen);
    EXPECT_FALSE(warns(six, kModeZeran));
    EXPECT_FALSE(warns(seven, kModeBip39));
    // zxcvbn prices a short random string at 5.5 to 6.5 bits a character, so
    // twelve characters clear the zeran line only; sixteen clear both.
    EXPECT_FALSE(warns(twelve, kModeZeran));
    EXPECT_FALSE(warns(sixteen, kModeBip39));
  }
  const std::pair<std::string, std::string> strong[] = {
      {"x7#Kp2!vQ9zL@m4R", ""},
      {"Tr0ub4dor&3", "x7#Kp2!vQ9zL@m4R"},                       // a strong passphrase
      {"to be or not to be x7#Kp2!vQ9zL", ""},                   // a phrase with a long strong tail
      {"correct horse battery staple 8471-2936-5512-0383", ""},  // digits are priced
      {"\u65e5\u672c\u8a9e\u306e\u30d1\u30b9\u30ef\u30fc\u30c9 x7#Kp2!vQ9zL", ""},
  };
  for (const auto& [secret, passphrase] : strong) {
    SCOPED_TRACE(secret);
    EXPECT_FALSE(secretStrengthWarning(secret, passphrase, kModeBip39));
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
  const std::string advice =
      " If money already depends on it, move the money to a phrase from a stronger secret. Six "
      "or more words picked at random make a strong secret.";
  EXPECT_EQ(*secretStrengthWarning("password1", "", kModeBip39),
            "This secret is very weak: it could be found in under a second by a well-equipped "
            "attacker (bip39 mode), because it is built on a common password." +
                advice);
  EXPECT_EQ(*secretStrengthWarning("correct horse battery staple", "", kModeZeran),
            "This secret is very weak: it could be found in as little as 14 seconds by a "
            "well-equipped attacker (zeran mode), because it is built on a well-known phrase." +
                advice);
  EXPECT_EQ(*secretStrengthWarning("ozone drill grab fiber", "", kModeZeran),
            "This secret is not strong enough: it could be found in as little as 1 year by a "
            "well-equipped attacker (zeran mode), because it is built on a few common words." +
                advice);
  EXPECT_EQ(*secretStrengthWarning("ozone drill grab fiber curtain", "", kModeBip39),
            "This secret is not strong enough: it could be found in as little as 2 years by a "
            "well-equipped attacker (bip39 mode), because it is built on a few common words." +
                advice);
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
