#include "engine/famous_phrases.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/keyboard_layouts.hpp"

namespace zeran {
namespace {

// The set is built by a script and read by this code: both must make the
// same plain form, or a phrase would be in the set and never found. Every
// phrase of the own list, and lines of the texts the set is built from, as
// people would type them.
TEST(FamousPhrases, EveryOwnPhraseIsFound) {
  std::ifstream own(ZERAN_PHRASES_DIR "/own_phrases.txt");
  ASSERT_TRUE(own);
  int phrases = 0;
  for (std::string line; std::getline(own, line);) {
    if (line.empty() || line[0] == '#') continue;
    ++phrases;
    SCOPED_TRACE(line);
    const auto match = matchKnownPhrase(plainPhraseForm(line).view());
    ASSERT_TRUE(match);
    EXPECT_EQ(match->extraLetters, 0u);
  }
  EXPECT_GT(phrases, 50);
  EXPECT_GT(famousPhraseCount(), 200000u);
  EXPECT_LT(famousPhraseCount(), 400000u);
}

TEST(FamousPhrases, MatchesAndMisses) {
  struct Case {
    const char* text;
    std::optional<std::size_t> extra;  // none: no match
  };
  const Case cases[] = {
      {"In the beginning God created the heaven and the earth.", 0},  // a whole verse
      {"Jesus wept. Jesus wept.", std::nullopt},  // too short to be in the set, then repeated
      {"A horse!  A horse!  My kingdom for a horse!", 0},  // a fortune
      {"A horse! A horse!", 0},                            // its first sentences
      {"my kingdom for a", 0},                             // the first four words of one
      {"The Lord is my shepherd; I shall not want.", 0},
      {"THE-LORD-IS-MY-SHEPHERD", 0},  // case and separators
      {"the lord is my shepherdabc", 3},
      {"the lord is my shepherdabcde", std::nullopt},  // five letters more: not the phrase
      {"shepherd my is lord the", std::nullopt},
      {"xq the lord is my shepherd", std::nullopt},  // only a suffix counts
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto match = matchKnownPhrase(plainPhraseForm(c.text).view());
    ASSERT_EQ(match.has_value(), c.extra.has_value());
    if (match) {
      EXPECT_EQ(match->extraLetters, *c.extra);
    }
  }
}

TEST(FamousPhrases, PlainForm) {
  EXPECT_EQ(plainPhraseForm("To be, or NOT to be: 1603!").view(), "tobeornottobe");
  EXPECT_EQ(plainPhraseForm("Contraseña ÀÉ").view(), "contrasenaae");
  EXPECT_EQ(plainPhraseForm("Пароль 12").view(), "пароль");
}

TEST(KeyboardLayouts, QwertyReading) {
  EXPECT_EQ(qwertyReading("йцукен")->view(), "qwerty");
  EXPECT_EQ(qwertyReading("ЙЦУКЕН 12")->view(), "QWERTY 12");
  EXPECT_EQ(qwertyReading("ещ иу")->view(), "to be");  // English typed with Russian on
  EXPECT_EQ(qwertyReading("ερτυθιοπ")->view(), "ertyuiop");
  EXPECT_EQ(qwertyReading("хъ")->view(), "[]");
  // as the prompts hand it over: NFKD, with "й" split into "и" and a breve
  EXPECT_EQ(qwertyReading("\u0438\u0306\u0446\u0443")->view(), "qwe");
  EXPECT_EQ(qwertyReading("\u0415\u0308")->view(), "~");
  EXPECT_FALSE(qwertyReading("plain ascii"));
  EXPECT_FALSE(qwertyReading("日本語"));
}

}  // namespace
}  // namespace zeran
