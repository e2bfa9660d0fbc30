#include "engine/copy_comparison.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"

namespace zeran {

namespace {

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

// The letters of a written copy, word by word, in lookup form: numbering,
// commas and other punctuation only separate words.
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
// its four letters begin (many people write only those). Nothing when it
// stands for no list word.
std::optional<std::string_view> listWordFor(std::string_view typed,
                                            std::span<const std::string> list) {
  const auto at =
      std::lower_bound(list.begin(), list.end(), typed,
                       [](const std::string& w, std::string_view key) { return w < key; });
  if (at != list.end() && *at == typed) return std::string_view(*at);
  if (typed.size() == 4 && at != list.end() && at->starts_with(typed)) return std::string_view(*at);
  return std::nullopt;
}

}  // namespace

SecretText lookupForm(std::string_view word) {
  return nfkdOrAsIs(toLowerUnicodeSecret(trimUnicodeSpace(word)).view());
}

CopyComparison compareCopy(std::string_view phrase, std::string_view copy) {
  CopyComparison result;
  std::vector<SecretText> want;
  for (std::string_view word : splitAtUnicodeSpace(phrase)) want.emplace_back(word);
  std::vector<SecretText> got = copyWords(copy);
  result.copyWords = got.size();
  result.phraseWords = want.size();

  // Typed words are read as list words; one that is none was mistyped here
  // or miswritten on the paper, and the others are compared without it.
  std::vector<bool> unknown(got.size(), false);
  if (const auto list = getWordlist()) {
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (auto word = listWordFor(got[i].view(), list->words)) {
        got[i] = SecretText(*word);
      } else {
        unknown[i] = true;
      }
    }
  }

  if (result.lengthsDiffer()) {
    result.missingWord = singleInsertion(want, got);
    if (result.missingWord == 0) result.extraWord = singleInsertion(got, want);
    return result;
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (unknown[i]) {
      result.notListWords.push_back(i + 1);
      result.typedAs.emplace_back(got[i].view());
    } else if (got[i].view() != want[i].view()) {
      result.differ.push_back(i + 1);
    }
  }
  // A wrong secret, passphrase or setting changes every word; a copying slip
  // changes a few.
  const std::size_t compared = want.size() - result.notListWords.size();
  result.mostDiffer = result.differ.size() >= 3 && 2 * result.differ.size() > compared;
  // Two words written in each other's place: the commonest slip after a
  // misspelling.
  for (std::size_t a = 0; a < result.differ.size(); ++a) {
    for (std::size_t b = a + 1; b < result.differ.size(); ++b) {
      const std::size_t i = result.differ[a] - 1;
      const std::size_t j = result.differ[b] - 1;
      if (got[i].view() == want[j].view() && got[j].view() == want[i].view()) {
        result.swapped.emplace_back(i + 1, j + 1);
      }
    }
  }
  return result;
}

}  // namespace zeran
