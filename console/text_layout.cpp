/*
 * Measures text in terminal columns and breaks lines wider than a layout width at spaces. nextUnit
 * is the single measuring step: textColumns, rowsTaken and LineBreaker all walk text unit by unit
 * with it, so an escape sequence or a character with its zero-width marks is never split. fitLines
 * copies each line that fits unchanged and hands each wider one to a LineBreaker, which writes
 * into the caller's output while tracking the current column and the indent for continuation
 * pieces. messageWidth extends fitting to wide terminals for messages, and printFitted combines
 * colouring with fitting.
 */
#include "console/text_layout.hpp"

#include <algorithm>

#include "console/first_fit.hpp"
#include "console/output.hpp"
#include "console/text_view.hpp"
#include "engine/secret.hpp"
#include "engine/unicode.hpp"

namespace zeran {

namespace {

// Following a one-column character, this selector makes the unit two columns wide.
constexpr char32_t kEmojiPresentation = U'\uFE0F';

struct Unit {
  std::size_t length;   // bytes
  std::size_t columns;  // terminal columns
};

// One escape sequence (escapeLength) or one character with the zero-width
// marks that follow it.
Unit nextUnit(std::string_view text, std::size_t pos) {
  // An escape sequence is one unit of its full length and takes no column.
  if (text[pos] == '\033') return {escapeLength(text, pos), 0};
  std::size_t length = 0;
  const char32_t cp = decodeUtf8(text, pos, length);
  // Newline and carriage return take no column; a negative count from terminalColumns is clamped
  // to 0 at the return.
  int columns = cp == U'\n' || cp == U'\r' ? 0 : terminalColumns(cp);
  std::size_t end = pos + length;
  // Zero-width code points after the character join its unit, up to an escape, a line break or the
  // next character that takes room.
  while (end < text.size() && text[end] != '\033') {
    const char32_t next = decodeUtf8(text, end, length);
    if (next == U'\n' || next == U'\r' || terminalColumns(next) != 0) break;
    // For example, a one-column "⚠" followed by U+FE0F becomes one unit of 2 columns.
    if (next == kEmojiPresentation && columns == 1) columns = 2;
    end += length;
  }
  return {end - pos, static_cast<std::size_t>(columns < 0 ? 0 : columns)};
}

template <class Text>
void appendSpaces(Text& out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.append(std::string_view(" "));
}

bool hasAsciiLetterOrDigit(std::string_view word) {
  for (char c : stripANSI(word)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  }
  return false;
}

// Lays out one line (no "\n" in it) that is wider than the screen.
template <class Text>
class LineBreaker {
 public:
  LineBreaker(std::size_t width, Text& out) : width_(width), out_(out) {}

  void run(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    // Leading spaces become the indent only when fewer than the width; with as many spaces as the
    // width or more, the pieces start at column 0.
    const std::size_t leading = pos < width_ ? pos : 0;
    appendSpaces(out_, leading);
    // Until alignAfter decides otherwise, continuation pieces start where the first word did.
    column_ = indent_ = leading;
    std::string_view first;
    bool aligned = false;
    while (pos < line.size()) {
      std::size_t gap = 0;
      for (; pos < line.size() && line[pos] == ' '; ++pos) ++gap;
      std::size_t end = pos;
      while (end < line.size() && line[end] != ' ') ++end;
      const std::string_view word = line.substr(pos, end - pos);
      pos = end;
      // An empty word means only trailing spaces were left on the line.
      if (word.empty()) {  // spaces at the end of the line: kept if they fit
        if (column_ + gap <= width_) appendSpaces(out_, gap);
        break;
      }
      // The first word is written without its gap, since the leading spaces were already written.
      if (first.empty()) {
        first = word;
        appendWord(word);
        continue;
      }
      // The hanging indent is decided once, at the second word, because it needs the gap after the
      // first word.
      if (!aligned) {
        alignAfter(first, leading, gap);
        aligned = true;
      }
      // The gap is written only when the next word fits with it; at a break the gap is dropped.
      if (column_ + gap + textColumns(word) <= width_) {
        appendSpaces(out_, gap);
        column_ += gap;
      } else {
        breakLine();
      }
      appendWord(word);
    }
  }

 private:
  // A bullet or an emoji before the text: the later pieces line up with the
  // text, unless that leaves too little room.
  void alignAfter(std::string_view first, std::size_t leading, std::size_t gap) {
    const std::size_t columns = textColumns(first);
    const std::size_t hanging = leading + columns + gap;
    // For example, at width 40 with 2 leading spaces, a one-column bullet and a gap of 1, hanging
    // is 4 and 8 <= 40, so later pieces start at column 4. A first word such as "1." contains a
    // digit and keeps the plain indent.
    if (columns <= 2 && !hasAsciiLetterOrDigit(first) && 2 * hanging <= width_) indent_ = hanging;
  }

  void breakLine() {
    out_.append(std::string_view("\n"));
    appendSpaces(out_, indent_);
    column_ = indent_;
  }

  // The word where it stands, cut where it reaches the edge of the screen.
  void appendWord(std::string_view word) {
    std::size_t pos = 0;
    while (pos < word.size()) {
      const Unit unit = nextUnit(word, pos);
      // Words are cut only between units, and never right at the indent, so a unit wider than the
      // room after the indent goes on the line instead of leaving an empty one.
      if (column_ + unit.columns > width_ && column_ > indent_) breakLine();
      out_.append(word.substr(pos, unit.length));
      column_ += unit.columns;
      pos += unit.length;
    }
  }

  std::size_t width_;
  Text& out_;
  std::size_t column_ = 0;
  std::size_t indent_ = 0;
};

}  // namespace

std::size_t textColumns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Unit unit = nextUnit(text, pos);
    columns += unit.columns;
    pos += unit.length;
  }
  return columns;
}

std::size_t rowsTaken(std::string_view text, std::size_t columns) {
  std::size_t rows = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Each line is counted from its columns alone. A final "\n" makes start equal the size, so it
    // adds no row.
    rows += rowsOfLine(textColumns(text.substr(start, end - start)), columns);
    start = end + 1;
  }
  return rows;
}

std::size_t rowsOfLine(std::size_t lineColumns, std::size_t columns) {
  // Zero columns are treated as one so the division below cannot be by zero.
  if (columns == 0) columns = 1;
  // For example, 81 columns on an 80-wide screen take 2 rows, and an empty line takes 1.
  return lineColumns == 0 ? 1 : (lineColumns + columns - 1) / columns;
}

std::string ruleLine(std::string_view piece, std::size_t length, LayoutWidth width) {
  // With no width the rule keeps its full length.
  if (width && *width < length) length = *width;
  std::string rule;
  // The piece may be several bytes per column, such as "═".
  rule.reserve(piece.size() * length);
  for (std::size_t i = 0; i < length; ++i) rule.append(piece);
  return rule;
}

template <class Text>
Text fitLines(std::string_view text, LayoutWidth width) {
  // The wide layout returns the text unchanged.
  if (!width) return Text(text);
  Text out;
  out.reserve(text.size() + text.size() / 8);
  // The <= lets text ending in "\n" reach a last, empty line, so that newline is copied back; for
  // example, "a\n" yields "a\n".
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (textColumns(line) <= *width) {
      out.append(line);
    } else {
      LineBreaker<Text>(*width, out).run(line);
    }
    // The last line gets no newline appended, so output ends exactly as the input did.
    if (end == text.size()) break;
    out.append(std::string_view("\n"));
    start = end + 1;
  }
  return out;
}

std::string linkLine(std::string_view bullet, std::string_view link, LayoutWidth width) {
  const std::string url(link);
  // These are the two candidates in order of preference: bullet and link on one line, or an empty
  // line and the link alone.
  return firstThatFits(width, {std::string(bullet) + url + "\n", "\n" + url + "\n"});
}

template <class Text>
Text inColor(std::string_view text, std::string_view color) {
  // With colour off the result matches what printColored writes: the bare text.
  if (!colorEnabled) return Text(text);
  Text out;
  out.reserve(color.size() + text.size() + colorReset.size());
  out.append(color);
  out.append(text);
  out.append(colorReset);
  return out;
}

LayoutWidth messageWidth(LayoutWidth width) {
  if (width) return width;
  const std::optional<ScreenSize> size = screenSize();
  // Without a layout width, a terminal of kWideColumns or more still breaks messages at its own
  // width. Output that is no terminal, or a narrower terminal, gets none.
  if (size && size->columns >= kWideColumns) return size->columns;
  return std::nullopt;
}

template <class Text>
Text fitMessage(std::string_view text, LayoutWidth width) {
  return fitLines<Text>(text, messageWidth(width));
}

template <class Text>
void printFitted(std::string_view text, std::string_view color, LayoutWidth width) {
  const LayoutWidth wrap = messageWidth(width);
  // Plain pieces are fitted and written with no colour and no reset.
  if (color.empty()) {
    writeRaw(textView(fitLines<Text>(text, wrap)));
  } else if (!wrap) {
    // With no width there is nothing to fit, so printColored writes the text itself.
    printColored<Text>(text, color);
  } else {
    // Colour is added before fitting. fitLines counts the escape sequences as zero columns and
    // keeps them in place, so the colour spans every piece of every line.
    const Text colored = inColor<Text>(text, color);
    writeRaw(textView(fitLines<Text>(textView(colored), wrap)));
  }
}

// Only these two text types are instantiated; another Text type fails to link.
template std::string fitLines<std::string>(std::string_view, LayoutWidth);
template SecretText fitLines<SecretText>(std::string_view, LayoutWidth);
template std::string inColor<std::string>(std::string_view, std::string_view);
template SecretText inColor<SecretText>(std::string_view, std::string_view);
template std::string fitMessage<std::string>(std::string_view, LayoutWidth);
template SecretText fitMessage<SecretText>(std::string_view, LayoutWidth);
template void printFitted<std::string>(std::string_view, std::string_view, LayoutWidth);
template void printFitted<SecretText>(std::string_view, std::string_view, LayoutWidth);

}  // namespace zeran
