#pragma once
// How a written copy of a phrase compares with the phrase, as positions
// only: both front ends say it in their own words, and neither ever shows a
// word of the phrase.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/secret.hpp"

namespace zeran {

// The form a word is looked up in: trimmed, Unicode lower case, NFKD.
SecretText lookupForm(std::string_view word);

// Word numbers count from 1 throughout.
struct CopyComparison {
  std::size_t copyWords = 0;
  std::size_t phraseWords = 0;
  // When the lengths differ: the one word of the phrase whose absence, or
  // the one word of the copy whose presence, explains the gap; 0 for none.
  std::size_t missingWord = 0;
  std::size_t extraWord = 0;
  // When the lengths agree: the words typed that are no list word (as
  // typed, in lookup form), the list words that differ from the phrase,
  // and pairs of those written in each other's place.
  std::vector<std::size_t> notListWords;
  std::vector<SecretText> typedAs;
  std::vector<std::size_t> differ;
  std::vector<std::pair<std::size_t, std::size_t>> swapped;
  // Most of the compared words differ: a wrong secret, passphrase or setting
  // rather than a copying slip. `differ` is still filled.
  bool mostDiffer = false;

  bool lengthsDiffer() const { return copyWords != phraseWords; }
  bool matches() const { return !lengthsDiffer() && notListWords.empty() && differ.empty(); }
};

// `phrase` is the derived phrase (words separated by single spaces), `copy`
// the copy as typed: numbering ("1. now 2. timber"), commas and other
// punctuation only separate words, letter case does not matter, and a word of
// four letters stands for the one list word it begins (the list is unique in
// its first four letters).
CopyComparison compareCopy(std::string_view phrase, std::string_view copy);

}  // namespace zeran
