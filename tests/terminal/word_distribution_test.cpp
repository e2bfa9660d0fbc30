// The validation report over a fake derivation: every figure, format,
// progress line and failure path without a single 256 MiB derivation.
#include "terminal/checks/word_distribution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/output.hpp"
#include "engine/wordlist.hpp"

namespace zeran {
namespace {

struct Piece {
  std::string text;
  std::string_view color;
};

struct Report {
  std::string text;                  // as printed with colour off
  std::vector<Piece> colored;        // the pieces meant for a colour, in order
  std::vector<std::string> secrets;  // every secret the deriver was asked for
};

// Phrase k is the words of `sequence` from 27k on, for the 100 test secrets.
Report runWith(const std::vector<int>& sequence, std::string_view failingSecret = {},
               std::string_view extraWord = {}) {
  Report report;
  auto list = getWordlist();
  EXPECT_TRUE(list.has_value());
  TestPhraseDeriver derive = [&](std::string_view secret) -> Result<SecretText> {
    report.secrets.emplace_back(secret);
    if (secret == failingSecret) return fail("argon2id failed: memory allocation failed");
    const int k = std::stoi(std::string(secret.substr(std::string_view("demo-phrase-").size())));
    std::string phrase;
    for (int j = 0; j < kTestPhraseWords; ++j) {
      const std::size_t at = static_cast<std::size_t>(k * kTestPhraseWords + j);
      if (at >= sequence.size()) break;
      if (!phrase.empty()) phrase += ' ';
      phrase += list->words[static_cast<std::size_t>(sequence[at])];
    }
    if (!extraWord.empty()) {
      phrase += ' ';
      phrase += extraWord;
    }
    return SecretText(phrase);
  };
  runWordDistributionValidation(
      derive,
      [&](std::string_view text, std::string_view color) {
        report.text += text;
        if (!color.empty()) report.colored.push_back({std::string(text), color});
      },
      std::nullopt);
  return report;
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kHead = "\n📊 WORD DISTRIBUTION VALIDATION\n" + repeat("═", 60) +
                          "\n\n"
                          "This test generates 10,000 mnemonics (270,000 words)\n"
                          "and analyzes the statistical distribution.\n"
                          "Generating test data...\n";

const std::string kProgress =
    "   Progress: 1000/10000\n   Progress: 2000/10000\n   Progress: 3000/10000\n"
    "   Progress: 4000/10000\n   Progress: 5000/10000\n   Progress: 6000/10000\n"
    "   Progress: 7000/10000\n   Progress: 8000/10000\n   Progress: 9000/10000\n";

// Ten words with distinct high counts (72..64 and 60 occurrences among the
// 100 phrases), 2028 words once, and the last ten words of the list never:
// the top list is fixed, the bottom list is any order of those ten.
std::vector<int> skewedSequence() {
  std::vector<int> sequence;
  const int top[] = {72, 71, 70, 69, 68, 67, 66, 65, 64, 60};
  for (int w = 0; w < 10; ++w) sequence.insert(sequence.end(), static_cast<std::size_t>(top[w]), w);
  for (int w = 10; w < 2038; ++w) sequence.push_back(w);
  return sequence;
}

// Splits off the ten lines after "Least frequent:" so that equal counts may
// come in any order.
std::vector<std::string> takeBottomLines(std::string& text) {
  const std::string marker = "\nLeast frequent:\n";
  const std::size_t begin = text.find(marker);
  if (begin == std::string::npos) return {};
  std::size_t pos = begin + marker.size();
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) {
    const std::size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  text.erase(begin + marker.size(), pos - begin - marker.size());
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(WordDistribution, ReportFiguresAndFormats) {
  Report report = runWith(skewedSequence());

  // Figures computed independently for the counts above (times 100 runs).
  const std::string expected = kHead + kProgress + "\n📈 RESULTS:\n" + repeat("─", 40) +
                               "\n"
                               "   Total words analyzed: 270000\n"
                               "   Expected per word:     131.84\n"
                               "   Actual range:          0 - 7200\n"
                               "   Standard deviation:    462.28\n"
                               "   Chi-square:            3318096.00\n"
                               "   Threshold (p=0.05):    2137.00\n"
                               "\n"
                               "   ⚠️  Distribution may not be uniform\n"
                               "      This is normal for small samples\n"
                               "\n"
                               "📊 TOP & BOTTOM 10 WORDS:\n" +
                               repeat("─", 60) +
                               "\n"
                               "\nMost frequent:\n"
                               "   abandon          7200  (+15.29σ)\n"
                               "   ability          7100  (+15.07σ)\n"
                               "   able             7000  (+14.86σ)\n"
                               "   about            6900  (+14.64σ)\n"
                               "   above            6800  (+14.42σ)\n"
                               "   absent           6700  (+14.21σ)\n"
                               "   absorb           6600  (+13.99σ)\n"
                               "   abstract         6500  (+13.78σ)\n"
                               "   absurd           6400  (+13.56σ)\n"
                               "   abuse            6000  (+12.69σ)\n"
                               "\nLeast frequent:\n"
                               "\n"
                               "✅ Validation complete\n";
  std::vector<std::string> bottom = takeBottomLines(report.text);
  EXPECT_EQ(report.text, expected);

  auto list = getWordlist();
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> wantBottom;
  for (std::size_t w = 2038; w < 2048; ++w) {
    std::string word(list->words[w]);
    wantBottom.push_back("   " + word + std::string(15 - word.size(), ' ') + "     0  (-0.29σ)");
  }
  std::sort(wantBottom.begin(), wantBottom.end());
  EXPECT_EQ(bottom, wantBottom);
}

TEST(WordDistribution, DerivesEachTestSecretOnceInRunOrder) {
  Report report = runWith(skewedSequence());
  ASSERT_EQ(report.secrets.size(), 100u);
  for (std::size_t k = 0; k < report.secrets.size(); ++k) {
    EXPECT_EQ(report.secrets[k], "demo-phrase-" + std::to_string(k));
  }
}

TEST(WordDistribution, ColouredPieces) {
  Report report = runWith(skewedSequence());
  const std::vector<std::pair<std::string, std::string_view>> want = {
      {"\n📊 WORD DISTRIBUTION VALIDATION\n", colorCyan},
      {"This test generates 10,000 mnemonics (270,000 words)\n", colorYellow},
      {"and analyzes the statistical distribution.\n", colorYellow},
      {"Generating test data...\n", colorBlue},
      {"📈 RESULTS:\n", colorGreen},
      {"   ⚠️  Distribution may not be uniform\n", colorYellow},
      {"      This is normal for small samples\n", colorYellow},
      {"📊 TOP & BOTTOM 10 WORDS:\n", colorCyan},
      {"✅ Validation complete\n", colorGreen},
  };
  ASSERT_EQ(report.colored.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(report.colored[i].text, want[i].first);
    EXPECT_EQ(report.colored[i].color, want[i].second) << want[i].first;
  }
}

// A secret fails at the first run that uses it; runs 0..99 come before the
// first progress line, so nothing but the head precedes the failure.
TEST(WordDistribution, FailingDerivationEndsTheReport) {
  for (int failing : {0, 57, 99}) {
    const std::string secret = "demo-phrase-" + std::to_string(failing);
    SCOPED_TRACE(secret);
    Report report = runWith(skewedSequence(), secret);
    EXPECT_EQ(report.text,
              kHead + "❌ Derivation failed: argon2id failed: memory allocation failed\n");
    EXPECT_EQ(report.secrets.size(), static_cast<std::size_t>(failing + 1));
    ASSERT_FALSE(report.colored.empty());
    EXPECT_EQ(report.colored.back().color, colorRed);
  }
}

// A word outside the list is skipped, and the total stays the constant
// 270000 although fewer words were counted. The top list then shows zero
// counts with a plus sign before a negative value.
TEST(WordDistribution, WordsOutsideTheListAreSkipped) {
  std::vector<int> zoo(100 * 26, 2047);
  Report report = runWith(zoo, {}, "notaword");
  EXPECT_NE(report.text.find("   Total words analyzed: 270000\n"
                             "   Expected per word:     131.84\n"
                             "   Actual range:          0 - 260000\n"
                             "   Standard deviation:    5745.24\n"
                             "   Chi-square:            512508518.52\n"),
            std::string::npos)
      << report.text;
  EXPECT_NE(report.text.find("\nMost frequent:\n"
                             "   zoo             260000  (+45.23σ)\n"
                             "   abandon             0  (+-0.02σ)\n"),
            std::string::npos)
      << report.text;
  EXPECT_EQ(report.text.find("notaword"), std::string::npos);
}

}  // namespace
}  // namespace zeran
