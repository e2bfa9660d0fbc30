#include "terminal/checks/copy_check.hpp"

#include <string>
#include <vector>

#include "console/output.hpp"
#include "engine/secret.hpp"
#include "engine/unicode.hpp"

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

// The one position (from 1) whose removal from `longer` leaves `shorter`, or
// 0 when there is none. Where a repeated word makes several positions work,
// the first is named.
std::size_t singleInsertion(const std::vector<SecretText>& longer,
                            const std::vector<SecretText>& shorter) {
  if (longer.size() != shorter.size() + 1) return 0;
  std::size_t i = 0;
  while (i < shorter.size() && longer[i].view() == shorter[i].view()) ++i;
  for (std::size_t j = i; j < shorter.size(); ++j) {
    if (longer[j + 1].view() != shorter[j].view()) return 0;
  }
  return i + 1;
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

}  // namespace

MnemonicCheck compareWrittenCopy(std::string_view phrase, std::string_view copy, Mode mode) {
  MnemonicCheck check;
  std::vector<SecretText> want;
  for (std::string_view word : splitAtUnicodeSpace(phrase)) want.emplace_back(word);
  std::vector<SecretText> got;
  for (std::string_view word : splitAtUnicodeSpace(copy)) got.push_back(lookupForm(word));

  if (got.size() != want.size()) {
    check.exitStatus = 1;
    const std::size_t gap =
        got.size() > want.size() ? got.size() - want.size() : want.size() - got.size();
    addLine(check,
            "❌ The copy has " + wordsText(got.size()) + ", the phrase " +
                std::to_string(want.size()) + ": " + wordsText(gap) +
                (got.size() < want.size() ? " missing." : " too many."),
            colorRed);
    if (std::size_t at = singleInsertion(want, got)) {
      addLine(check, "   Word " + std::to_string(at) + " of the phrase is missing from the copy.");
    } else if (std::size_t extra = singleInsertion(got, want)) {
      addLine(check, "   Word " + std::to_string(extra) + " of the copy is not in the phrase.");
    }
    addLengthHint(check, got.size(), mode);
    return check;
  }

  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (got[i].view() != want[i].view()) differ.push_back(i);
  }
  if (differ.empty()) {
    addLine(check, "✅ The copy matches: all " + wordsText(want.size()) + " are right.", colorGreen);
    return check;
  }
  check.exitStatus = 1;
  std::vector<std::size_t> numbers;
  numbers.reserve(differ.size());
  for (std::size_t i : differ) numbers.push_back(i + 1);
  addLine(check,
          differ.size() == 1 ? "❌ Word " + joinNumbers(numbers) + " differs from the phrase."
                             : "❌ Words " + joinNumbers(numbers) + " differ from the phrase.",
          colorRed);
  // Two words written in each other's place: the commonest slip after a
  // misspelling.
  for (std::size_t a = 0; a < differ.size(); ++a) {
    for (std::size_t b = a + 1; b < differ.size(); ++b) {
      const std::size_t i = differ[a];
      const std::size_t j = differ[b];
      if (got[i].view() == want[j].view() && got[j].view() == want[i].view()) {
        addLine(check, "   Words " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                           " are swapped.");
      }
    }
  }
  return check;
}

}  // namespace zeran
