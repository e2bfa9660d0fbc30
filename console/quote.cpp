#include "console/quote.hpp"

#include <cstdint>
#include <cstdio>

#include "engine/hex.hpp"
#include "engine/unicode.hpp"

namespace zeran {

namespace {

// The escape letter of a control character that has one ("\n"), else 0.
char escapeLetter(char32_t cp) {
  switch (cp) {
    case U'\a':
      return 'a';
    case U'\b':
      return 'b';
    case U'\f':
      return 'f';
    case U'\n':
      return 'n';
    case U'\r':
      return 'r';
    case U'\t':
      return 't';
    case U'\v':
      return 'v';
    default:
      return 0;
  }
}

bool isPlain(const CodePoint& point) {
  return !(point.value == U'\uFFFD' && point.length == 1) && isPrintable(point.value);
}

}  // namespace

template <class Text>
void appendQuoted(Text& out, std::string_view text) {
  out.push_back('"');
  for (const CodePoint point : CodePoints(text)) {
    const char32_t cp = point.value;
    if (cp == U'\uFFFD' && point.length == 1) {
      out.append("\\x");
      appendHexByte(out, static_cast<std::uint8_t>(text[point.offset]));
      continue;
    }
    if (cp == U'"' || cp == U'\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
      continue;
    }
    if (isPrintable(cp)) {
      // A valid sequence, copied as it is: its one UTF-8 form.
      out.append(text.substr(point.offset, point.length));
      continue;
    }
    if (const char letter = escapeLetter(cp)) {
      out.push_back('\\');
      out.push_back(letter);
      continue;
    }
    char buf[16];
    if (cp < U' ' || cp == U'\x7f') {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
    } else if (cp < 0x10000) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
    } else {
      std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
    }
    out.append(std::string_view(buf));
    wipeMemory(buf, sizeof buf);
  }
  out.push_back('"');
}

template void appendQuoted<std::string>(std::string&, std::string_view);
template void appendQuoted<SecretText>(SecretText&, std::string_view);

std::string quoteText(std::string_view text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

bool needsQuoting(std::string_view text) {
  for (const CodePoint point : CodePoints(text)) {
    if (!isPlain(point)) return true;
  }
  return false;
}

std::string shownSafely(std::string_view text) {
  return needsQuoting(text) ? quoteText(text) : std::string(text);
}

}  // namespace zeran
