// What reaches the derivations of `validate`, at the cost of one derivation a
// case instead of a full run of 100 (the default-salt full run in
// tests/e2e/validate_test.py pins the published figures).
//
// The command takes nothing from its Invocation: runValidate ignores it, and
// options reach its derivations only through the settings the entry hands
// to terminal commands. Each case parses a command line with the real parser
// and reads the settings as the entry does; the report then runs with the
// command's own derivation (deriveTestPhrase) under those settings, given a
// secret with an independent known
// answer, and every run reuses that one phrase. The phrase must equal the
// known answer for the default inputs (an option that leaked into the
// salt, passphrase, word count or stretching would change it), and its
// words must lead the report's ranking (the derivation reaches the report).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cmd/zeran/entry.hpp"
#include "engine/settings.hpp"
#include "engine/unicode.hpp"
#include "terminal/checks/word_distribution.hpp"
#include "test_support.hpp"

namespace zeran {
namespace {

constexpr std::string_view kSecret = "correct horse battery staple";

std::string knownPhrase(const char* salt) {
  const auto vectors = test::loadVectors("known-answers.json");
  for (const auto& c : vectors["cases"]) {
    const auto& args = c["args"];
    if (c["fn"] != "derive_zeran" || args["secret"].get<std::string>() != kSecret ||
        args["passphrase"] != "" || args["n"] != kTestPhraseWords || args["r"] != 0) {
      continue;
    }
    const bool custom = args.contains("derivation_salt");
    if (salt == nullptr ? !custom : custom && args["derivation_salt"] == salt) {
      return c["expect"].get<std::string>();
    }
  }
  ADD_FAILURE() << "no known answer for salt " << (salt ? salt : "(default)");
  return {};
}

// The words of the report's "Most frequent" list.
std::vector<std::string> mostFrequent(const std::string& report) {
  const auto from = report.find("Most frequent:\n");
  const auto to = report.find("\nLeast frequent:");
  std::vector<std::string> words;
  if (from == std::string::npos || to == std::string::npos) return words;
  for (std::string_view line : splitAtUnicodeSpace(report.substr(from, to - from))) {
    words.emplace_back(line);
  }
  // "Most", "frequent:", then word, count and deviation for each line.
  std::vector<std::string> ranked;
  for (std::size_t i = 2; i < words.size(); i += 3) ranked.push_back(words[i]);
  return ranked;
}

TEST(ValidateInputs, OnlyTheSaltReachesTheDerivations) {
  struct Case {
    std::vector<std::string_view> args;
    const char* salt;  // nullptr: the default salt
  };
  const Case cases[] = {
      {{"--stretch", "3", "--words", "9", "--mode", "bip39", "--passphrase", "extra words", "-d",
        "validate"},
       nullptr},
      {{"--custom-salt", "MY-CUSTOM-SALT-2024", "validate"}, "MY-CUSTOM-SALT-2024"},
  };
  const std::string defaultPhrase = knownPhrase(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto options = parseOptions(c.args);
    ASSERT_TRUE(options);
    const TerminalSettings settings = terminalSettings(readSettings(*options), TestSeams{});

    int derivations = 0;
    std::string phrase;
    const TestPhraseDeriver derive = [&](std::string_view) -> Result<SecretText> {
      if (derivations++ == 0) {
        auto derived = deriveTestPhrase(settings.derivation, kSecret);
        if (!derived) return derived;
        phrase = std::string(derived->view());
      }
      return SecretText(phrase);
    };
    std::string report;
    runWordDistributionValidation(
        derive, [&](std::string_view text, std::string_view) { report += text; }, std::nullopt);

    EXPECT_EQ(phrase, knownPhrase(c.salt));
    if (c.salt != nullptr) {
      EXPECT_NE(phrase, defaultPhrase);
    }
    EXPECT_EQ(derivations, kDistinctTestSecrets);
    const auto words = splitAtUnicodeSpace(phrase);
    const std::set<std::string_view> phraseWords(words.begin(), words.end());
    const auto ranked = mostFrequent(report);
    ASSERT_EQ(ranked.size(), 10u) << report;
    for (const auto& word : ranked) EXPECT_TRUE(phraseWords.contains(word)) << word;
  }
}

}  // namespace
}  // namespace zeran
