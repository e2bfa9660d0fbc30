#pragma once
// Text laid out for the width of the terminal: lines broken at spaces so that
// the terminal never has to wrap one, rules as wide as the screen. A line
// that fits is left exactly as it is, and with no width (the wide layout)
// every function returns its text unchanged. The width is read once where a
// screen is drawn (layoutWidth) and handed to each of these. The functions
// that return a `Text` build it in that type: std::string, or SecretText
// where the text may quote typed words, so that no plain copy of them is
// left behind.
#include <cstddef>
#include <string>
#include <string_view>

#include "console/terminal_width.hpp"

namespace zeran {

// The terminal columns a text takes: escape sequences take none, wide
// characters and emoji two, and a character followed by the emoji variation
// selector U+FE0F (as in "⚠️") at least two.
std::size_t textColumns(std::string_view text);

// The rows of a screen `columns` wide that the text fills from the start of
// a row, where the terminal wraps what runs over the edge: every line takes
// one row and one more for each `columns` it runs over; a final newline
// starts no row of its own.
std::size_t rowsTaken(std::string_view text, std::size_t columns);

// The rows one line of `lineColumns` columns fills on a screen `columns`
// wide, as rowsTaken counts them, for a line known only by its columns.
std::size_t rowsOfLine(std::size_t lineColumns, std::size_t columns);

// Sections are separated by rules of this many columns.
inline constexpr std::size_t kSectionRuleLength = 60;

// `length` copies of `piece`, a one-column character such as "═", cut to the
// width of the screen.
std::string ruleLine(std::string_view piece, std::size_t length, LayoutWidth width);

// Breaks every line of `text` that is wider than `width` at spaces. The
// pieces after the first are indented like the line's first word, or, when
// the line begins with a bullet or an emoji, like its second; a word wider
// than the screen is cut. Spaces at a break are dropped. Escape sequences
// (colours) stay in place and take no room.
template <class Text = std::string>
Text fitLines(std::string_view text, LayoutWidth width);

// A link in a list: the bullet (with its indent) and the link on one line,
// newline included. On a screen too narrow for that line the link stands
// alone on a line of its own, after an empty line that keeps it apart from
// the one before: it is never broken, so the terminal's own wrapping keeps
// it one line that selects and copies whole.
std::string linkLine(std::string_view bullet, std::string_view link, LayoutWidth width);

// What printColored writes for the text: colour, text and reset when colour
// is on, the bare text otherwise.
template <class Text = std::string>
Text inColor(std::string_view text, std::string_view color);

// The width a message is broken at: the layout width, or on a terminal of
// kWideColumns columns and more that terminal's own width, so that a message
// longer than a wide terminal is broken between words rather than by the
// terminal in the middle of one. Lines that fit are never changed, so what a
// wide terminal gets stays as it was for them; with standard output not a
// terminal there is no width at all.
LayoutWidth messageWidth(LayoutWidth width);

// fitLines at messageWidth: every message the program writes for a person
// goes through here (or printFitted), so that no width breaks a word.
template <class Text = std::string>
Text fitMessage(std::string_view text, LayoutWidth width);

// printColored of the text, broken between words at messageWidth; the copies
// on the way are `Text`s. With no colour the text is written fitted as it
// is, with no reset after it: the plain pieces of a report.
template <class Text = std::string>
void printFitted(std::string_view text, std::string_view color, LayoutWidth width);

}  // namespace zeran
