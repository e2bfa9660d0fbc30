#include "terminal/checks/word_suggestions.hpp"

#include <algorithm>
#include <array>

namespace zeran {

namespace {

constexpr std::size_t kMaxDistance = 2;
constexpr std::size_t kMaxSuggestions = 3;
constexpr std::size_t kIdentifyingPrefix = 4;

}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t shorter = std::min(a.size(), b.size());
  if (longer - shorter > limit) return limit + 1;
  // Three rows of the dynamic programme: the one before the previous is
  // needed for transpositions.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t rowBest = current[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        current[j] = std::min(current[j], before[j - 2] + 1);
      rowBest = std::min(rowBest, current[j]);
    }
    if (rowBest > limit) return limit + 1;  // every later row only grows
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[b.size()], limit + 1);
}

std::vector<std::string_view> suggestWords(std::string_view typed,
                                           std::span<const std::string> words) {
  std::vector<std::string_view> out;
  if (typed.size() >= kIdentifyingPrefix) {
    const std::string_view prefix = typed.substr(0, kIdentifyingPrefix);
    for (const std::string& word : words) {
      if (word.starts_with(prefix)) {
        out.push_back(word);
        break;
      }
    }
  }
  // Beside a word the prefix names, only words one edit away are worth
  // naming: at two edits nearly every short word has neighbours.
  const std::size_t limit = out.empty() ? kMaxDistance : 1;
  std::size_t best = limit;
  std::vector<std::string_view> closest;
  for (const std::string& word : words) {
    const std::size_t distance = editDistance(typed, word, limit);
    if (distance > best) continue;
    if (distance < best) {
      best = distance;
      closest.clear();
    }
    closest.push_back(word);
  }
  for (std::string_view word : closest) {
    if (out.size() == kMaxSuggestions) break;
    if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(word);
  }
  return out;
}

}  // namespace zeran
