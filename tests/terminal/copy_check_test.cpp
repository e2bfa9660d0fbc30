#include "terminal/checks/copy_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zeran {
namespace {

// The whole of what check prints after the derivation, colours aside.
std::string said(const MnemonicCheck& check) {
  std::string out;
  for (const OutputPiece& piece : check.output) out += piece.text.view();
  return out;
}

// A 12-word phrase (the words are list words, but any words would do).
constexpr std::string_view kPhrase =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";

TEST(CompareWrittenCopy, Verdicts) {
  struct Case {
    const char* name;
    std::string copy;
    Mode mode;
    const char* want;
    int status;
  };
  const Case cases[] = {
      {"exact copy", std::string(kPhrase), kModeBip39,
       "✅ The copy matches: all 12 words are right.\n", 0},
      {"letter case and spacing do not matter",
       "  LEGAL Winner thank\tyear wave sausage worth useful legal winner thank yellow ",
       kModeBip39, "✅ The copy matches: all 12 words are right.\n", 0},
      {"one word wrong",
       "legal winner thank year wave sausage worth useful legal winter thank yellow", kModeBip39,
       "❌ Word 10 differs from the phrase.\n", 1},
      {"three words wrong", "legal winner thank year wave sausage worth useful legal a b c",
       kModeBip39, "❌ Words 10, 11 and 12 differ from the phrase.\n", 1},
      {"two words swapped",
       "legal winner thank year sausage wave worth useful legal winner thank yellow", kModeBip39,
       "❌ Words 5 and 6 differ from the phrase.\n   Words 5 and 6 are swapped.\n", 1},
      {"a word missing", "legal winner thank year wave worth useful legal winner thank yellow",
       kModeBip39,
       "❌ The copy has 11 words, the phrase 12: 1 word missing.\n"
       "   Word 6 of the phrase is missing from the copy.\n",
       1},
      {"a word too many",
       "legal winner thank year wave sausage worth zoo useful legal winner thank yellow",
       kModeBip39,
       "❌ The copy has 13 words, the phrase 12: 1 word too many.\n"
       "   Word 8 of the copy is not in the phrase.\n",
       1},
      {"nothing typed", "", kModeBip39,
       "❌ The copy has 0 words, the phrase 12: 12 words missing.\n", 1},
      // Lengths that fit another count or mode say how to check them.
      {"a 24-word copy of a 12-word phrase", std::string(kPhrase) + " " + std::string(kPhrase),
       kModeBip39,
       "❌ The copy has 24 words, the phrase 12: 12 words too many.\n"
       "   If you wrote down a phrase of 24 words, check it with --words 24.\n",
       1},
      {"a 9-word copy checked as bip39", "legal winner thank year wave sausage worth useful legal",
       kModeBip39,
       "❌ The copy has 9 words, the phrase 12: 3 words missing.\n"
       "   A phrase of 9 words is a zeran phrase: check it with --mode zeran.\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MnemonicCheck check = compareWrittenCopy(kPhrase, c.copy, c.mode);
    EXPECT_EQ(said(check), c.want);
    EXPECT_EQ(check.exitStatus, c.status);
  }
}

// The answer names positions only: no word of the derived phrase may appear
// in it, whatever the copy holds.
TEST(CompareWrittenCopy, NeverShowsAWordOfThePhrase) {
  const std::string copies[] = {"", "zoo", "legal", std::string(kPhrase) + " zoo",
                                "winner legal thank year wave sausage worth useful legal winner "
                                "thank yellow"};
  for (const std::string& copy : copies) {
    SCOPED_TRACE(copy);
    const std::string out = said(compareWrittenCopy(kPhrase, copy, kModeBip39));
    for (const char* word :
         {"legal", "winner", "thank", "year", "wave", "sausage", "worth", "useful", "yellow"}) {
      EXPECT_EQ(out.find(word), std::string::npos) << word;
    }
  }
}

}  // namespace
}  // namespace zeran
