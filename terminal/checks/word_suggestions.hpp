#pragma once
// The list words a mistyped word was probably meant to be, for `verify`.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeran {

// Edit distance with adjacent transpositions counted as one edit (optimal
// string alignment), over bytes; stops counting past `limit` and then
// returns limit + 1.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit);

// Up to three list words for `typed` (in lookup form): the word its first
// four letters identify (the list is built so that four letters name one
// word), then, in list order, the words at the smallest edit distance if
// that distance is at most two (at most one beside a word the prefix names).
// Empty when nothing is that close.
std::vector<std::string_view> suggestWords(std::string_view typed,
                                           std::span<const std::string> words);

}  // namespace zeran
