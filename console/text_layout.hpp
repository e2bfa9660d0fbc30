#pragma once
// Text laid out for the width of the terminal: lines broken at spaces so that
// the terminal never has to wrap one, rules as wide as the screen. A line
// that fits is left exactly as it is, and with no width (the wide layout)
// every function returns its text unchanged.
#include <cstddef>
#include <string>
#include <string_view>

#include "console/terminal_width.hpp"

namespace zeran {

// The terminal columns a text takes: escape sequences take none, wide
// characters and emoji two, and a character followed by the emoji variation
// selector U+FE0F (as in "⚠️") at least two.
std::size_t textColumns(std::string_view text);

// Sections are separated by rules of this many columns.
inline constexpr std::size_t kSectionRuleLength = 60;

// `length` copies of `piece`, a one-column character such as "═", cut to the
// width of the screen.
std::string ruleLine(std::string_view piece, std::size_t length, LayoutWidth width = layoutWidth());

// Breaks every line of `text` that is wider than `width` at spaces. The
// pieces after the first are indented like the line's first word, or, when
// the line begins with a bullet or an emoji, like its second; a word wider
// than the screen is cut. Spaces at a break are dropped. Escape sequences
// (colours) stay in place and take no room.
std::string fitLines(std::string_view text, LayoutWidth width);

// What printColored writes for the text: colour, text and reset when colour
// is on, the bare text otherwise.
std::string inColor(std::string_view text, std::string_view color);

// printColored of the text, laid out for the width.
void printFitted(std::string_view text, std::string_view color, LayoutWidth width = layoutWidth());

}  // namespace zeran
