#include "engine/unicode.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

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
    const Result<SecretText> form = nfkd(c.in);
    ASSERT_TRUE(form) << form.error().message();
    EXPECT_EQ(form->view(), c.want);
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
  // A mapping that grows the text: U+023A (2 bytes) lowers to U+2C65 (3).
  for (std::string_view text : {"ABANDON Zoo", "\u023a\u023a\u023a\u023a", "a\xffz"}) {
    EXPECT_EQ(toLowerUnicodeSecret(text).view(), toLowerUnicode(text));
  }
  EXPECT_EQ(toLowerUnicode("\u023a"), "\u2c65");
}

TEST(SplitAtUnicodeSpace, RunsOfWhiteSpace) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\u00a0", {}},
      {"abandon", {"abandon"}},
      {"  one\u3000two\t\nthree  ", {"one", "two", "three"}},
      {"a\u200bb c", {"a\u200bb", "c"}},  // zero-width space joins
      {"x\xff y", {"x\xff", "y"}},        // an invalid byte is part of a word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitAtUnicodeSpace(c.text), c.words);
  }
}

TEST(CodePoints, OffsetsLengthsAndInvalidBytes) {
  std::vector<std::tuple<char32_t, std::size_t, std::size_t>> seen;
  for (const CodePoint cp : CodePoints("a\u00e9\xff\U0001f600")) {
    seen.emplace_back(cp.value, cp.offset, cp.length);
  }
  const std::vector<std::tuple<char32_t, std::size_t, std::size_t>> want = {
      {U'a', 0, 1}, {U'\u00e9', 1, 2}, {U'\ufffd', 3, 1}, {U'\U0001f600', 4, 4}};
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(isPrintable(U'\u00e9'));
  EXPECT_TRUE(isPrintable(U' '));
  EXPECT_FALSE(isPrintable(U'\u00a0'));
  EXPECT_FALSE(isPrintable(U'\x7f'));
  EXPECT_FALSE(isPrintable(U'\u200b'));
}

}  // namespace
}  // namespace zeran
