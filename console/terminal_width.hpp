#pragma once
// How large the screen is that standard output shows on. Text is laid out for
// a narrow terminal only: on a terminal of 80 columns or more, and when
// standard output is a pipe or a file, every line is written as it always was.
#include <cstddef>
#include <optional>

namespace zeran {

// The columns to lay text out in, or none for the wide layout.
using LayoutWidth = std::optional<std::size_t>;

// At and above this width the wide layout holds.
inline constexpr std::size_t kWideColumns = 80;

// Below this width not even a grid row of one word fits ("%3d. " and 15
// columns): the text is written as for a wide screen and the terminal
// wraps it, since breaking it into slivers would not make it readable.
inline constexpr std::size_t kNarrowestColumns = 20;

// A terminal that reports no size counts as one of this many rows (and of
// kWideColumns columns).
inline constexpr std::size_t kDefaultLines = 24;

struct ScreenSize {
  std::size_t columns;
  std::size_t lines;
  bool operator==(const ScreenSize&) const = default;
};

// The terminal's size, asked on every call so that a resized window is
// noticed at the next redraw; none when standard output is not a terminal.
std::optional<ScreenSize> screenSize();

// The size of the terminal on another descriptor (standard error); none
// when it is no terminal.
std::optional<ScreenSize> screenSizeOf(int fd);

// The rule for a screen: none when there is no terminal, and none at
// kWideColumns and above and below kNarrowestColumns.
LayoutWidth layoutWidthOf(std::optional<ScreenSize> size);

// The layout width of the terminal as it is now.
LayoutWidth layoutWidth();

// The rule for a terminal that reports `columns` (0 for no size). Exposed
// for tests.
LayoutWidth layoutWidthFor(std::size_t columns);

}  // namespace zeran
