/*
 * Checks compareWrittenCopy, which compares a typed copy of a written phrase with the derived
 * phrase and returns a MnemonicCheck holding output pieces and an exit status. The Verdicts table
 * pins the exact text and status for matching copies written in loose shapes, wrong words, swaps,
 * typos that are not list words, a different secret, wrong lengths, and lengths that fit another
 * word count or mode. Expected texts are built from shared next-step fragments, so one change of
 * wording updates every case that ends with it. A second test feeds several kinds of copy and
 * asserts that no word of the phrase ever appears in the answer.
 */
#include "terminal/checks/copy_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zeran {
namespace {

// The whole of what check prints after the derivation, colours aside.
std::string said(const MnemonicCheck& check) {
  std::string out;
  // Only each piece's text is joined, so whatever else a piece carries cannot make two equal
  // answers compare unequal.
  for (const OutputPiece& piece : check.output) out += piece.text.view();
  return out;
}

// A 12-word phrase (the words are list words, but any words would do).
constexpr std::string_view kPhrase =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";

// Expected whole, with no positions named, by both "a different secret" and "seven of twelve
// differ"; since six differing words of twelve still get a numbered compare step, the switch to
// this verdict lies between six and seven of twelve.
constexpr std::string_view kWrongSecretSteps =
    "❌ Most words differ from the phrase: the secret, passphrase or settings are not the ones "
    "the phrase was made with (a typo in the secret is the usual cause).\n"
    "   Next: run zeran check again and type the secret with care; check the passphrase, mode, "
    "word count, custom salt and stretch factor too.\n";

// The caller passes the list already joined (for example "10, 11 and 12"), so the commas and the
// final "and" are checked by each case's literal, while several only chooses between "words" and
// "word".
std::string compareStep(const std::string& numbers, bool several) {
  return std::string(several ? "   Next: compare words " : "   Next: compare word ") + numbers +
         " on your paper with what you typed; if they agree, run zeran derive with the same "
         "options to see the phrase and correct the paper.\n";
}

// Follows verdicts where every wrong word is merely not a list word; once a wrong list word is
// also present, as in "two typos and a wrong word", the compare step ends the answer instead.
constexpr std::string_view kRetypeStep =
    "   Next: check those words against your paper and run zeran check again; if the paper "
    "shows them as you typed them, run zeran derive with the same options to see the right "
    "ones.\n";

// Ends every verdict about length, the empty copy included.
constexpr std::string_view kRecountStep =
    "   Next: check the copy against your paper and run zeran check again.\n";

TEST(CompareWrittenCopy, Verdicts) {
  struct Case {
    const char* name;
    std::string copy;
    Mode mode;
    std::string want;
    int status;
  };
  // Every matching case, whatever its shape, expects exactly this line and status 0; every
  // mismatch expects status 1.
  const std::string match = "✅ The copy matches: all 12 words are right.\n";
  // The abbreviation case shows a four-letter start of a list word counts as that word, while
  // "sausa", five letters that only begin "sausage", is reported as a typo rather than matched.
  const Case cases[] = {
      {"exact copy", std::string(kPhrase), kModeBip39, match, 0},
      {"letter case and spacing do not matter",
       "  LEGAL Winner thank\tyear wave sausage worth useful legal winner thank yellow ",
       kModeBip39, match, 0},
      // The shapes a copy is written in: numbered, with commas, on lines.
      {"numbered",
       "1. legal 2. winner 3. thank 4. year 5. wave 6. sausage 7. worth 8. useful "
       "9. legal 10. winner 11. thank 12. yellow",
       kModeBip39, match, 0},
      {"numbered without spaces",
       "1.legal 2)winner 3:thank 4-year 5.wave 6.sausage 7.worth "
       "8.useful 9.legal 10.winner 11.thank 12.yellow",
       kModeBip39, match, 0},
      {"commas",
       "legal, winner, thank, year, wave, sausage, worth, useful, legal, winner, thank, "
       "yellow.",
       kModeBip39, match, 0},
      {"commas without spaces",
       "legal,winner,thank,year,wave,sausage,worth,useful,legal,winner,thank,yellow", kModeBip39,
       match, 0},
      {"quotes and brackets",
       "\"legal winner thank year\" (wave sausage worth useful) [legal winner thank yellow]",
       kModeBip39, match, 0},
      {"four-letter abbreviations", "lega winn than year wave saus wort usef lega winn than yell",
       kModeBip39, match, 0},
      // Wrong words on the paper, or typed wrong.
      {"one word wrong",
       "legal winner thank year wave sausage worth useful legal winter thank yellow", kModeBip39,
       "❌ Word 10 differs from the phrase.\n" + compareStep("10", false), 1},
      {"three words wrong", "legal winner thank year wave sausage worth useful legal zoo zoo zoo",
       kModeBip39,
       "❌ Words 10, 11 and 12 differ from the phrase.\n" + compareStep("10, 11 and 12", true), 1},
      {"two words swapped",
       "legal winner thank year sausage wave worth useful legal winner thank yellow", kModeBip39,
       "❌ Words 5 and 6 differ from the phrase.\n   Words 5 and 6 are swapped.\n" +
           compareStep("5 and 6", true),
       1},
      {"a typo in the typed copy",
       "legal winner thank year wave sausage worth useful legal winner thank yelow", kModeBip39,
       "❌ Word 12 is not a list word (typed as yelow).\n   The other 11 words are right.\n" +
           std::string(kRetypeStep),
       1},
      {"two typos and a wrong word",
       "legal winnr thank year wave sausage worth useful legal winner thankk zoo", kModeBip39,
       "❌ Words 2 and 11 are not list words (typed as winnr, thankk).\n"
       "❌ Word 12 differs from the phrase.\n" +
           compareStep("12", false),
       1},
      {"five letters that begin a word are a typo",
       "legal winner thank year wave sausa worth "
       "useful legal winner thank yellow",
       kModeBip39,
       "❌ Word 6 is not a list word (typed as sausa).\n   The other 11 words are right.\n" +
           std::string(kRetypeStep),
       1},
      // A different secret, passphrase or setting: almost every word differs.
      {"a different secret", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong", kModeBip39,
       std::string(kWrongSecretSteps), 1},
      {"half the words differ: still a copying slip",
       "legal winner thank year wave sausage zoo zoo zoo zoo zoo zoo", kModeBip39,
       "❌ Words 7, 8, 9, 10, 11 and 12 differ from the phrase.\n" +
           compareStep("7, 8, 9, 10, 11 and 12", true),
       1},
      {"seven of twelve differ", "legal winner thank year wave zoo zoo zoo zoo zoo zoo zoo",
       kModeBip39, std::string(kWrongSecretSteps), 1},
      // Lengths.
      {"a word missing", "legal winner thank year wave worth useful legal winner thank yellow",
       kModeBip39,
       "❌ The copy has 11 words, the phrase 12: 1 word missing.\n"
       "   Word 6 of the phrase is missing from the copy.\n" +
           std::string(kRecountStep),
       1},
      {"a word too many",
       "legal winner thank year wave sausage worth zoo useful legal winner thank yellow",
       kModeBip39,
       "❌ The copy has 13 words, the phrase 12: 1 word too many.\n"
       "   Word 8 of the copy is not in the phrase.\n" +
           std::string(kRecountStep),
       1},
      {"nothing typed", "", kModeBip39,
       "❌ The copy has 0 words, the phrase 12: 12 words missing.\n" + std::string(kRecountStep), 1},
      // Lengths that fit another count or mode say how to check them.
      {"a 24-word copy of a 12-word phrase", std::string(kPhrase) + " " + std::string(kPhrase),
       kModeBip39,
       "❌ The copy has 24 words, the phrase 12: 12 words too many.\n"
       "   If you wrote down a phrase of 24 words, check it with --words 24.\n" +
           std::string(kRecountStep),
       1},
      {"a 9-word copy checked as bip39", "legal winner thank year wave sausage worth useful legal",
       kModeBip39,
       "❌ The copy has 9 words, the phrase 12: 3 words missing.\n"
       "   A phrase of 9 words is a zeran phrase: check it with --mode zeran.\n" +
           std::string(kRecountStep),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The phrase is kPhrase and the mode kModeBip39 in every case, so the hints about --words 24
    // and --mode zeran come from the copy's length alone.
    const MnemonicCheck check = compareWrittenCopy(kPhrase, c.copy, c.mode);
    EXPECT_EQ(said(check), c.want);
    EXPECT_EQ(check.exitStatus, c.status);
  }
}

// The answer names positions only: no word of the derived phrase may appear
// in it, whatever the copy holds.
TEST(CompareWrittenCopy, NeverShowsAWordOfThePhrase) {
  // Each copy reaches a different verdict: empty, one wrong word, a single phrase word, one word
  // too many, a different secret, a wrong last word and two swapped words.
  const std::string copies[] = {"",
                                "zoo",
                                "legal",
                                std::string(kPhrase) + " zoo",
                                "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong",
                                "legal winner thank year wave sausage worth useful legal winner "
                                "thank zoo",
                                "winner legal thank year wave sausage worth useful legal winner "
                                "thank yellow"};
  for (const std::string& copy : copies) {
    SCOPED_TRACE(copy);
    const std::string out = said(compareWrittenCopy(kPhrase, copy, kModeBip39));
    // These are the nine distinct words of kPhrase; legal, winner and thank repeat, so the nine
    // cover all twelve positions.
    for (const char* word :
         {"legal", "winner", "thank", "year", "wave", "sausage", "worth", "useful", "yellow"}) {
      // The search is by substring, so the fixed wording of every verdict must avoid these words
      // too, not only any echo of the copy.
      EXPECT_EQ(out.find(word), std::string::npos) << word;
    }
  }
}

}  // namespace
}  // namespace zeran
