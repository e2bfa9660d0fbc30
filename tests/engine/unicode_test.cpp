#include "engine/unicode.hpp"

#include <gtest/gtest.h>

namespace zeran {
namespace {

TEST(Nfkd, CompatibilityDecomposition) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"ascii unchanged", "correct horse", "correct horse"},
      {"precomposed e acute", "caf\u00e9", "cafe\u0301"},
      {"already decomposed", "cafe\u0301", "cafe\u0301"},
      {"full-width latin", "\uff41\uff42\uff43", "abc"},
      {"full-width digit", "\uff11", "1"},
      {"ligature", "\ufb01", "fi"},
      {"hangul syllable", "\ud55c", "\u1112\u1161\u11ab"},
      {"emoji unchanged", "\U0001f511", "\U0001f511"},
      // Invalid bytes pass through unchanged around normalised runs.
      {"invalid byte kept", "\xff\u00e9\xfe",
       "\xff"
       "e\u0301\xfe"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nfkd(c.in).view(), c.want);
  }
}

TEST(TrimUnicodeSpace, RemovesWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trimUnicodeSpace(" 27 \r\n"), "27");
  EXPECT_EQ(trimUnicodeSpace("\u00a0\u3000word\u2009\u0085"), "word");
  EXPECT_EQ(trimUnicodeSpace("two words"), "two words");
  EXPECT_EQ(trimUnicodeSpace(" \t\v\f "), "");
  EXPECT_EQ(trimUnicodeSpace("\u200bx"), "\u200bx");  // zero-width space is not White_Space
}

TEST(CaseMapping, SimpleMappingsPerCodePoint) {
  EXPECT_EQ(toLowerUnicode("ABANDON Zoo"), "abandon zoo");
  EXPECT_EQ(toLowerUnicode("\u00c9T\u00c9"), "\u00e9t\u00e9");
  EXPECT_EQ(toUpperUnicode("bip39"), "BIP39");
  EXPECT_EQ(toLowerUnicode("a\xffz"), "a\ufffdz");
}

}  // namespace
}  // namespace zeran
