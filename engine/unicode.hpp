#pragma once
// Unicode helpers over UTF-8 text (Unicode 15.0 data, through utf8proc).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/secret.hpp"

namespace zeran {

// Normalization Form KD. Bytes that are not valid UTF-8 pass through
// unchanged. The result, and every scratch buffer on the way, is wiped.
SecretText nfkd(std::string_view text);

// The White_Space property (space, tab, LF, VT, FF, CR, U+0085, U+00A0, ...).
bool isUnicodeWhiteSpace(char32_t cp);

// Removes leading and trailing Unicode white space.
std::string_view trimUnicodeSpace(std::string_view text);

// Simple (one-to-one) case mappings of every code point; invalid bytes
// become U+FFFD.
std::string toLowerUnicode(std::string_view text);
std::string toUpperUnicode(std::string_view text);

// Decodes one code point at text[pos]; an invalid sequence yields U+FFFD and
// advances by one byte. Returns the code point and sets `length`.
char32_t decodeUtf8(std::string_view text, std::size_t pos, std::size_t& length);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

// The terminal columns a code point takes: 0 for combining marks, format and
// control characters, 2 for wide characters and for pictographs (emoji,
// which terminals often draw two columns wide even when their default
// presentation is text), 1 otherwise. Box drawing and block elements are 1.
int terminalColumns(char32_t cp);

}  // namespace zeran
