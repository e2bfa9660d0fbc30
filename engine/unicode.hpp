#pragma once
// Unicode helpers over UTF-8 text (Unicode 15.0 data, through utf8proc).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "engine/secret.hpp"

namespace zeran {

// Normalization Form KD. Bytes that are not valid UTF-8 pass through
// unchanged. The result, and every scratch buffer on the way, is wiped. An
// error only if the Unicode library fails on valid text.
Result<SecretText> nfkd(std::string_view text);

// nfkd, or the text as it is should the library fail: for look-ups, estimates
// and the answers read at a prompt, where the text as given is the best left.
// The derivations normalise again with nfkd and report that failure.
SecretText nfkdOrAsIs(std::string_view text);

// The White_Space property (space, tab, LF, VT, FF, CR, U+0085, U+00A0, ...).
bool isUnicodeWhiteSpace(char32_t cp);

// Removes leading and trailing Unicode white space.
std::string_view trimUnicodeSpace(std::string_view text);

// The words of a text: split at runs of Unicode white space (spaces, tabs,
// no-break spaces, ...), never empty. The views point into `text`. `Words`
// is std::vector<std::string_view>, or WordViews (engine/zeran_scheme.hpp)
// for the words of a phrase, whose places are part of the secret too.
template <class Words = std::vector<std::string_view>>
Words splitAtUnicodeSpace(std::string_view text);

// Printable as it stands: a letter, mark, number, punctuation or symbol, or
// the ASCII space (no other space, no control or format character).
bool isPrintable(char32_t cp);

// A letter of any script (Unicode general category L), and a mark that
// combines with the letter before it (Mn), as NFKD splits accents off.
bool isLetter(char32_t cp);
bool isNonSpacingMark(char32_t cp);

// Simple (one-to-one) case mappings of every code point; invalid bytes
// become U+FFFD.
std::string toLowerUnicode(std::string_view text);
std::string toUpperUnicode(std::string_view text);
// The lower-case mapping into wiping storage, for the words of a typed
// phrase: a mapping that grows the text never leaves an unwiped block.
SecretText toLowerUnicodeSecret(std::string_view text);

// Decodes one code point at text[pos]; an invalid sequence yields U+FFFD and
// advances by one byte. Returns the code point and sets `length`.
char32_t decodeUtf8(std::string_view text, std::size_t pos, std::size_t& length);

// One code point of a text: its value (U+FFFD for an invalid byte) and the
// bytes it takes at `offset`.
struct CodePoint {
  char32_t value;
  std::size_t offset;
  std::size_t length;
};

// The code points of a text in order, for a range-for loop; an invalid byte
// is one U+FFFD of length 1.
class CodePoints {
 public:
  class Iterator {
   public:
    Iterator(std::string_view text, std::size_t offset) : text_(text), offset_(offset) {}
    CodePoint operator*() const {
      std::size_t length = 0;
      const char32_t value = decodeUtf8(text_, offset_, length);
      return {value, offset_, length};
    }
    Iterator& operator++() {
      std::size_t length = 0;
      decodeUtf8(text_, offset_, length);
      offset_ += length;
      return *this;
    }
    bool operator==(const Iterator& other) const { return offset_ == other.offset_; }

   private:
    std::string_view text_;
    std::size_t offset_;
  };
  explicit CodePoints(std::string_view text) : text_(text) {}
  Iterator begin() const { return {text_, 0}; }
  Iterator end() const { return {text_, text_.size()}; }

 private:
  std::string_view text_;
};

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

// The terminal columns a code point takes: 0 for combining marks, format and
// control characters, 2 for wide characters and for pictographs (emoji,
// which terminals often draw two columns wide even when their default
// presentation is text), 1 otherwise. Box drawing and block elements are 1.
int terminalColumns(char32_t cp);

}  // namespace zeran
