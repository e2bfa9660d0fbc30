#include "engine/modes.hpp"

#include <algorithm>

namespace zeran {

bool isKnownMode(std::string_view mode) { return mode == kModeZeran || mode == kModeBip39; }

std::span<const int> validWordCounts(Mode mode) {
  if (mode == kModeZeran) return detail::kZeranCounts;
  if (mode == kModeBip39) return detail::kBip39Counts;
  return {};
}

int defaultWordCounts(Mode mode) {
  if (mode == kModeZeran) return 27;
  if (mode == kModeBip39) return 24;
  return 0;
}

bool isValidWordCount(Mode mode, int count) {
  auto counts = validWordCounts(mode);
  return std::find(counts.begin(), counts.end(), count) != counts.end();
}

}  // namespace zeran
