#pragma once
// The two derivation modes and their word counts.
#include <array>
#include <span>
#include <string_view>

namespace zeran {

// A mode's name: "zeran" (the system's own scheme) or "bip39".
using Mode = std::string_view;
inline constexpr Mode kModeZeran = "zeran";
inline constexpr Mode kModeBip39 = "bip39";

// The minimum length of a master secret, in bytes of its UTF-8 text.
inline constexpr int minSecretLength = 8;

namespace detail {
inline constexpr std::array<int, 11> kZeranCounts = {9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99};
inline constexpr std::array<int, 2> kBip39Counts = {12, 24};
}  // namespace detail

bool isKnownMode(std::string_view mode);

// Accepted counts of a known mode, ascending (the order front ends list them
// in); empty for an unknown mode.
std::span<const int> validWordCounts(Mode mode);

// The count used when the user gives none; 0 for an unknown mode.
int defaultWordCounts(Mode mode);

bool isValidWordCount(Mode mode, int count);

}  // namespace zeran
