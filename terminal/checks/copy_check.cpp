#include "terminal/checks/copy_check.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/output.hpp"
#include "engine/secret.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"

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

// The letters of a written copy, word by word, in lookup form: numbering
// ("1. now 2. timber"), commas and other punctuation only separate words.
std::vector<SecretText> copyWords(std::string_view copy) {
  const SecretText form = lookupForm(copy);
  std::vector<SecretText> words;
  SecretText word;
  for (const CodePoint cp : CodePoints(form.view())) {
    if (isLetter(cp.value)) {
      word.append(form.view().substr(cp.offset, cp.length));
    } else if (!isNonSpacingMark(cp.value) && !word.empty()) {
      words.push_back(std::move(word));
      word = SecretText();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A typed word as the list word it stands for: itself, or the one list word
// its four letters begin (the list is unique in its first four letters, and
// many people write only those). Nothing when it stands for no list word.
std::optional<std::string_view> listWordFor(std::string_view typed,
                                            std::span<const std::string> list) {
  const auto at =
      std::lower_bound(list.begin(), list.end(), typed,
                       [](const std::string& w, std::string_view key) { return w < key; });
  if (at != list.end() && *at == typed) return std::string_view(*at);
  if (typed.size() == 4 && at != list.end() && at->starts_with(typed)) return std::string_view(*at);
  return std::nullopt;
}

// The words a copy holds by number, read as list words; `unknown` gets the
// positions (from 0) of the typed words that are no list word.
struct ReadCopy {
  std::vector<SecretText> words;  // list words, or the word as typed
  std::vector<std::size_t> unknown;
};

ReadCopy readCopy(std::string_view copy) {
  ReadCopy read;
  read.words = copyWords(copy);
  const auto list = getWordlist();
  if (!list) return read;
  for (std::size_t i = 0; i < read.words.size(); ++i) {
    if (auto word = listWordFor(read.words[i].view(), list->words)) {
      read.words[i] = SecretText(*word);
    } else {
      read.unknown.push_back(i);
    }
  }
  return read;
}

constexpr std::string_view kRetypeStep =
    "   Next: check those words against your paper and run zeran check again; if the paper "
    "shows them as you typed them, run zeran derive with the same options to see the right "
    "ones.";

}  // namespace

MnemonicCheck compareWrittenCopy(std::string_view phrase, std::string_view copy, Mode mode) {
  MnemonicCheck check;
  std::vector<SecretText> want;
  for (std::string_view word : splitAtUnicodeSpace(phrase)) want.emplace_back(word);
  const ReadCopy read = readCopy(copy);
  const std::vector<SecretText>& got = read.words;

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
    addLine(check, "   Next: check the copy against your paper and run zeran check again.");
    return check;
  }

  // A typed word that is no list word was mistyped here or miswritten on the
  // paper: it is named as typed, and the others are compared without it.
  if (!read.unknown.empty()) {
    std::vector<std::size_t> numbers;
    numbers.reserve(read.unknown.size());
    SecretText line(read.unknown.size() == 1 ? "❌ Word " : "❌ Words ");
    for (std::size_t i : read.unknown) numbers.push_back(i + 1);
    line.append(joinNumbers(numbers));
    line.append(read.unknown.size() == 1 ? " is not a list word (typed as "
                                         : " are not list words (typed as ");
    for (std::size_t k = 0; k < read.unknown.size(); ++k) {
      if (k > 0) line.append(", ");
      line.append(got[read.unknown[k]].view());
    }
    line.append(").");
    check.output.push_back({std::move(line), colorRed});
    check.output.push_back({SecretText("\n"), {}});
    check.exitStatus = 1;
  }
  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::find(read.unknown.begin(), read.unknown.end(), i) != read.unknown.end()) continue;
    if (got[i].view() != want[i].view()) differ.push_back(i);
  }
  const std::size_t compared = want.size() - read.unknown.size();
  if (differ.empty() && read.unknown.empty()) {
    addLine(check, "✅ The copy matches: all " + wordsText(want.size()) + " are right.", colorGreen);
    return check;
  }
  check.exitStatus = 1;
  if (differ.empty()) {
    addLine(check,
            "   The other " + wordsText(compared) + (compared == 1 ? " is" : " are") + " right.");
    addLine(check, std::string(kRetypeStep));
    return check;
  }
  // A wrong secret, passphrase or setting changes every word; a copying slip
  // changes a few. Listing every number would only send the user to "fix" a
  // paper that is right.
  if (differ.size() >= 3 && 2 * differ.size() > compared) {
    addLine(check,
            "❌ Most words differ from the phrase: the secret, passphrase or settings are not the "
            "ones the phrase was made with (a typo in the secret is the usual cause).",
            colorRed);
    addLine(check,
            "   Next: run zeran check again and type the secret with care; check the passphrase, "
            "mode, word count, custom salt and stretch factor too.");
    return check;
  }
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
  addLine(check,
          std::string(differ.size() == 1 ? "   Next: compare word " : "   Next: compare words ") +
              joinNumbers(numbers) +
              " on your paper with what you typed; if they agree, run zeran derive with "
              "the same options to see the phrase and correct the paper.");
  return check;
}

}  // namespace zeran
