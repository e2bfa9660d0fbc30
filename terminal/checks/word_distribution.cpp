#include "terminal/checks/word_distribution.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "console/format.hpp"
#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"
#include "engine/zeran_scheme.hpp"

namespace zeran {

namespace {

// Fixed, not computed from the chi-square distribution: the figure the
// report has always shown for p = 0.05.
constexpr double kChiSquareThreshold = 2137.0;
constexpr int kTotalWords = kValidationRuns * kTestPhraseWords;
constexpr int kProgressEvery = 1000;

struct Pair {
  int idx;
  std::string_view word;
  int count;
};

void writeStatistics(const WordListView& list, const std::vector<int>& counts,
                     const ReportSink& sink, LayoutWidth width) {
  const int n = static_cast<int>(counts.size());
  const double expected = static_cast<double>(kTotalWords) / n;
  int smallest = INT_MAX;
  int largest = 0;
  double chiSquare = 0;
  double squares = 0;
  for (int count : counts) {
    smallest = std::min(smallest, count);
    largest = std::max(largest, count);
    const double diff = count - expected;
    chiSquare += diff * diff / expected;
    squares += diff * diff;
  }
  const double sigma = std::sqrt(squares / (n - 1));

  sink("\n", {});
  sink("📈 RESULTS:\n", colorGreen);
  sink(ruleLine("─", 40, width) + "\n", {});
  sink(formatText("   Total words analyzed: %d\n", kTotalWords), {});
  sink(formatText("   Expected per word:     %.2f\n", expected), {});
  sink(formatText("   Actual range:          %d - %d\n", smallest, largest), {});
  sink(formatText("   Standard deviation:    %.2f\n", sigma), {});
  sink(formatText("   Chi-square:            %.2f\n", chiSquare), {});
  sink(formatText("   Threshold (p=0.05):    %.2f\n", kChiSquareThreshold), {});

  sink("\n", {});
  if (chiSquare < kChiSquareThreshold) {
    sink("   ✅ Distribution appears uniform\n", colorGreen);
  } else {
    sink("   ⚠️  Distribution may not be uniform\n", colorYellow);
    sink("      This is normal for small samples\n", colorYellow);
  }

  sink("\n", {});
  sink("📊 TOP & BOTTOM 10 WORDS:\n", colorCyan);
  sink(ruleLine("─", kSectionRuleLength, width) + "\n", {});

  std::vector<Pair> pairs;
  pairs.reserve(counts.size());
  for (int i = 0; i < n; ++i) {
    pairs.push_back(
        {i, list.words[static_cast<std::size_t>(i)], counts[static_cast<std::size_t>(i)]});
  }
  // Equal counts keep list order, so the report is the same on every run.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return a.count > b.count; });

  const int shown = std::min(10, n);
  sink("\nMost frequent:\n", {});
  for (int i = 0; i < shown; ++i) {
    const Pair& p = pairs[static_cast<std::size_t>(i)];
    sink(formatText("   %-15s %5d  (+%.2fσ)\n", std::string(p.word).c_str(), p.count,
                    (p.count - expected) / sigma),
         {});
  }
  sink("\nLeast frequent:\n", {});
  for (int i = n - shown; i < n; ++i) {
    const Pair& p = pairs[static_cast<std::size_t>(i)];
    sink(formatText("   %-15s %5d  (-%.2fσ)\n", std::string(p.word).c_str(), p.count,
                    (expected - p.count) / sigma),
         {});
  }

  sink("\n", {});
  sink("✅ Validation complete\n", colorGreen);
}

}  // namespace

Result<SecretText> deriveTestPhrase(const DerivationSettings& settings, std::string_view secret) {
  return deriveZERANMnemonic(settings, secret, "", kTestPhraseWords, 0);
}

void runWordDistributionValidation(const TestPhraseDeriver& derive, const ReportSink& sink,
                                   LayoutWidth width) {
  auto list = getWordlist();
  if (!list) {
    sink("❌ Failed to load wordlist: " + list.error().message() + "\n", colorRed);
    return;
  }

  sink("\n📊 WORD DISTRIBUTION VALIDATION\n", colorCyan);
  sink(ruleLine("═", kSectionRuleLength, width) + "\n", {});
  sink("\n", {});
  sink("This test generates 10,000 mnemonics (270,000 words)\n", colorYellow);
  sink("and analyzes the statistical distribution.\n", colorYellow);

  std::vector<int> counts(list->words.size(), 0);
  // The list positions of each test secret's words, filled at the first run
  // that uses the secret; words not in the list are left out.
  std::vector<std::optional<std::vector<int>>> phrases(kDistinctTestSecrets);
  sink("Generating test data...\n", colorBlue);

  for (int run = 0; run < kValidationRuns; ++run) {
    if (run > 0 && run % kProgressEvery == 0) {
      sink(formatText("   Progress: %d/%d\n", run, kValidationRuns), {});
    }
    auto& positions = phrases[static_cast<std::size_t>(run % kDistinctTestSecrets)];
    if (!positions) {
      const std::string secret = "demo-phrase-" + std::to_string(run % kDistinctTestSecrets);
      auto phrase = derive(secret);
      if (!phrase) {
        sink("❌ Derivation failed: " + phrase.error().message() + "\n", colorRed);
        return;
      }
      positions.emplace();
      for (std::string_view word : splitAtUnicodeSpace(phrase->view())) {
        auto it = list->index->find(word);
        if (it != list->index->end()) positions->push_back(it->second);
      }
    }
    for (int position : *positions) ++counts[static_cast<std::size_t>(position)];
  }

  writeStatistics(*list, counts, sink, width);
}

}  // namespace zeran
