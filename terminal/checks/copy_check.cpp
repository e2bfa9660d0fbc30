#include "terminal/checks/copy_check.hpp"

#include <string>
#include <vector>

#include "console/output.hpp"
#include "engine/copy_comparison.hpp"

namespace zeran {

namespace {

void addLine(MnemonicCheck& check, const std::string& text, std::string_view color = {}) {
  check.output.push_back({SecretText(text), color});
  check.output.push_back({SecretText("\n"), {}});
}

std::string wordsText(std::size_t n) { return std::to_string(n) + (n == 1 ? " word" : " words"); }

// "3", "3 and 7", "3, 7 and 9".
std::string joinNumbers(const std::vector<std::size_t>& numbers) {
  std::string out;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k > 0) out += k + 1 == numbers.size() ? " and " : ", ";
    out += std::to_string(numbers[k]);
  }
  return out;
}

// When the copy's length is that of another count or mode, says how to
// check it as such.
void addLengthHint(MnemonicCheck& check, std::size_t copyCount, Mode mode) {
  const int count = static_cast<int>(copyCount);
  if (isValidWordCount(mode, count)) {
    addLine(check, "   If you wrote down a phrase of " + wordsText(copyCount) +
                       ", check it with --words " + std::to_string(count) + ".");
    return;
  }
  for (Mode other : {kModeZeran, kModeBip39}) {
    if (other != mode && isValidWordCount(other, count)) {
      addLine(check, "   A phrase of " + wordsText(copyCount) + " is a " + std::string(other) +
                         " phrase: check it with --mode " + std::string(other) + ".");
    }
  }
}

constexpr std::string_view kRetypeStep =
    "   Next: check those words against your paper and run zeran check again; if the paper "
    "shows them as you typed them, run zeran derive with the same options to see the right "
    "ones.";

}  // namespace

MnemonicCheck compareWrittenCopy(std::string_view phrase, std::string_view copy, Mode mode) {
  MnemonicCheck check;
  const CopyComparison seen = compareCopy(phrase, copy);

  if (seen.lengthsDiffer()) {
    check.exitStatus = 1;
    const std::size_t gap = seen.copyWords > seen.phraseWords ? seen.copyWords - seen.phraseWords
                                                              : seen.phraseWords - seen.copyWords;
    addLine(check,
            "❌ The copy has " + wordsText(seen.copyWords) + ", the phrase " +
                std::to_string(seen.phraseWords) + ": " + wordsText(gap) +
                (seen.copyWords < seen.phraseWords ? " missing." : " too many."),
            colorRed);
    if (seen.missingWord != 0) {
      addLine(check, "   Word " + std::to_string(seen.missingWord) +
                         " of the phrase is missing from the copy.");
    } else if (seen.extraWord != 0) {
      addLine(check,
              "   Word " + std::to_string(seen.extraWord) + " of the copy is not in the phrase.");
    }
    addLengthHint(check, seen.copyWords, mode);
    addLine(check, "   Next: check the copy against your paper and run zeran check again.");
    return check;
  }

  // A typed word that is no list word was mistyped here or miswritten on the
  // paper: it is named as typed.
  if (!seen.notListWords.empty()) {
    const bool one = seen.notListWords.size() == 1;
    SecretText line(one ? "❌ Word " : "❌ Words ");
    line.append(joinNumbers(seen.notListWords));
    line.append(one ? " is not a list word (typed as " : " are not list words (typed as ");
    for (std::size_t k = 0; k < seen.typedAs.size(); ++k) {
      if (k > 0) line.append(", ");
      line.append(seen.typedAs[k].view());
    }
    line.append(").");
    check.output.push_back({std::move(line), colorRed});
    check.output.push_back({SecretText("\n"), {}});
    check.exitStatus = 1;
  }
  if (seen.matches()) {
    addLine(check, "✅ The copy matches: all " + wordsText(seen.phraseWords) + " are right.",
            colorGreen);
    return check;
  }
  check.exitStatus = 1;
  const std::size_t compared = seen.phraseWords - seen.notListWords.size();
  if (seen.differ.empty()) {
    addLine(check,
            "   The other " + wordsText(compared) + (compared == 1 ? " is" : " are") + " right.");
    addLine(check, std::string(kRetypeStep));
    return check;
  }
  // Listing every number would only send the user to "fix" a paper that is
  // right.
  if (seen.mostDiffer) {
    addLine(check,
            "❌ Most words differ from the phrase: the secret, passphrase or settings are not the "
            "ones the phrase was made with (a typo in the secret is the usual cause).",
            colorRed);
    addLine(check,
            "   Next: run zeran check again and type the secret with care; check the passphrase, "
            "mode, word count, custom salt and stretch factor too.");
    return check;
  }
  const std::string numbers = joinNumbers(seen.differ);
  addLine(check,
          seen.differ.size() == 1 ? "❌ Word " + numbers + " differs from the phrase."
                                  : "❌ Words " + numbers + " differ from the phrase.",
          colorRed);
  for (const auto& [i, j] : seen.swapped) {
    addLine(check, "   Words " + std::to_string(i) + " and " + std::to_string(j) + " are swapped.");
  }
  addLine(check, std::string(seen.differ.size() == 1 ? "   Next: compare word "
                                                     : "   Next: compare words ") +
                     numbers +
                     " on your paper with what you typed; if they agree, run zeran derive with "
                     "the same options to see the phrase and correct the paper.");
  return check;
}

}  // namespace zeran
