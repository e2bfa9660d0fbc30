#pragma once
// How wide the screen is that standard output shows on. Text is laid out for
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

// Asks the terminal on every call, so that a resized window is noticed at the
// next redraw. A terminal that reports no size counts as 80 columns.
LayoutWidth layoutWidth();

// The columns of the terminal standard output shows on, asked afresh; 80
// when it reports none (or standard output is no terminal).
std::size_t screenColumns();

// The rule for a terminal that reports `columns` (0 for no size): none at
// kWideColumns and above and below kNarrowestColumns. Exposed for tests.
LayoutWidth layoutWidthFor(std::size_t columns);

}  // namespace zeran
