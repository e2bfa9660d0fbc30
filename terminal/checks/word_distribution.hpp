#pragma once
// The statistical test behind `validate`: 10,000 phrases of 27 words from the
// fixed test secrets "demo-phrase-<i mod 100>", the spread of the word counts,
// a chi-square value against a fixed threshold, and the ten most and least
// frequent words.
#include <functional>
#include <string_view>

#include "console/terminal_width.hpp"
#include "engine/error.hpp"
#include "engine/secret.hpp"
#include "engine/settings.hpp"

namespace zeran {

inline constexpr int kValidationRuns = 10000;
inline constexpr int kDistinctTestSecrets = 100;
inline constexpr int kTestPhraseWords = 27;

// Derives the phrase of one test secret (empty passphrase, 27 words, no
// stretching, the derivation salt the command was given).
using TestPhraseDeriver = std::function<Result<SecretText>(std::string_view secret)>;

// Receives the report piece by piece: `color` empty means plain text,
// otherwise the piece is meant for that colour (printFitted takes both).
using ReportSink = std::function<void(std::string_view text, std::string_view color)>;

// The derivation the command uses: deriveZERANMnemonic as described above.
Result<SecretText> deriveTestPhrase(const DerivationSettings& settings, std::string_view secret);

// Writes the whole report, or the report up to a failure line. Run i uses
// test secret i mod 100, so only 100 phrases exist: each is derived once, at
// the first run that uses it (a failing derivation therefore fails at that
// run), and counted again at every later run that uses it. The output is the
// same as if every run derived its phrase afresh. The rules are cut to
// `width` (none: their full length).
void runWordDistributionValidation(const TestPhraseDeriver& derive, const ReportSink& sink,
                                   LayoutWidth width);

}  // namespace zeran
