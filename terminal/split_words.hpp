#pragma once
// Splitting a phrase into its words, as verify and validate both read them.
#include <string_view>
#include <vector>

namespace zeran {

// The words of a text: split at runs of Unicode white space (spaces, tabs,
// no-break spaces, ...), never empty. The views point into `text`.
std::vector<std::string_view> splitWords(std::string_view text);

}  // namespace zeran
