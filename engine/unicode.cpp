/*
 * UTF-8 helpers built on utf8proc: decoding and encoding one code point, terminal width, NFKD,
 * Unicode whitespace, trimming, splitting, case mapping and category tests. nfkd cuts its input
 * into runs of valid UTF-8, decomposes each run into wiping buffers and copies each invalid byte
 * through unchanged, so bad encoding never makes it fail; nfkdOrAsIs falls back to the raw text on
 * a library error. Trimming and splitting return views into the caller's text, so their results
 * live only as long as that text.
 */
#include "engine/unicode.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace zeran {

char32_t decodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
  utf8proc_int32_t cp = 0;
  auto remaining = static_cast<utf8proc_ssize_t>(text.size() - pos);
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos), remaining,
                            &cp);
  // A rejected or truncated sequence consumes exactly one byte and yields U+FFFD, so a caller
  // stepping by length always advances.
  if (n <= 0) {
    length = 1;
    return U'\uFFFD';
  }
  length = static_cast<std::size_t>(n);
  return static_cast<char32_t>(cp);
}

void appendUtf8(std::string& out, char32_t cp) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
  // utf8proc_encode_char returns 0 for a value it cannot encode, so nothing is appended then.
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

int terminalColumns(char32_t cp) {
  const auto point = static_cast<utf8proc_int32_t>(cp);
  const int width = utf8proc_charwidth(point);
  // Extended pictographic characters that utf8proc measures as one column count as two; other
  // widths, including 0 for combining marks, pass through.
  if (width == 1 &&
      utf8proc_get_property(point)->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC) {
    return 2;
  }
  return width;
}

namespace {

// Length of the longest prefix of text that is valid UTF-8.
std::size_t validPrefix(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                              static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
    // Stops at the first byte utf8proc rejects; the returned length may be 0 when the text starts
    // with one.
    if (n <= 0) break;
    pos += static_cast<std::size_t>(n);
  }
  return pos;
}

Error decomposeFailed(utf8proc_ssize_t code) {
  return Error(std::string("NFKD: ") + utf8proc_errmsg(code));
}

// NFKD of valid UTF-8, appended to out. utf8proc hands back a malloc'd
// buffer; it is wiped before it is freed.
std::optional<Error> appendNfkd(SecretText& out, std::string_view valid) {
  // An empty run comes from text that starts at an invalid byte; nothing is appended for it.
  if (valid.empty()) return std::nullopt;
  // utf8proc_map would hold the text as code points in a heap block that it
  // shrinks and frees unwiped; the same two steps run here in wiping storage.
  const auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE);
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(valid.data());
  const auto length = static_cast<utf8proc_ssize_t>(valid.size());
  // This first pass, given no buffer, only counts the code points; a precomposed "café" of 4 code
  // points needs 5.
  const utf8proc_ssize_t needed = utf8proc_decompose(bytes, length, nullptr, 0, options);
  // Valid UTF-8 does not fail to decompose: a failure here is a fault of the
  // Unicode library, reported rather than assumed away.
  if (needed < 0) return decomposeFailed(needed);
  // One more element for the terminating NUL that re-encoding writes.
  SecretBuffer<utf8proc_int32_t> points(static_cast<std::size_t>(needed) + 1);
  const utf8proc_ssize_t count = utf8proc_decompose(bytes, length, points.data(), needed, options);
  if (count < 0) return decomposeFailed(count);
  if (count > needed) return Error("NFKD: the decomposition grew between two passes");
  // Re-encodes in place: each code point's UTF-8 needs at most the 4 bytes it already occupies, so
  // writing never overtakes unread points; n is the byte count, without the NUL.
  const utf8proc_ssize_t n = utf8proc_reencode(points.data(), count, options);
  if (n < 0) return decomposeFailed(n);
  out.append(
      std::string_view(reinterpret_cast<const char*>(points.data()), static_cast<std::size_t>(n)));
  return std::nullopt;
}

}  // namespace

Result<SecretText> nfkd(std::string_view text) {
  SecretText out;
  out.reserve(text.size() + text.size() / 2 + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The loop alternates a decomposed valid run with one raw invalid byte: "a", 0xFF, "b" becomes
    // "a", 0xFF, "b" with each letter normalised.
    std::size_t valid = validPrefix(text.substr(pos));
    // Only a library fault reaches here; invalid input never does.
    if (auto err = appendNfkd(out, text.substr(pos, valid))) return std::unexpected(*err);
    pos += valid;
    if (pos < text.size()) {
      out.push_back(text[pos]);  // an invalid byte passes through unchanged
      ++pos;
    }
  }
  return out;
}

SecretText nfkdOrAsIs(std::string_view text) {
  Result<SecretText> normalised = nfkd(text);
  // On error the text comes back unnormalised, so callers always get some text.
  return normalised ? std::move(*normalised) : SecretText(text);
}

bool isUnicodeWhiteSpace(char32_t cp) {
  // Exactly Unicode's White_Space set: tab to carriage return, space, NEL, no-break space, Ogham
  // space mark, U+2000 to U+200A, line and paragraph separators, narrow no-break space, medium
  // mathematical space and ideographic space.
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

bool isPrintable(char32_t cp) {
  if (cp == U' ') return true;
  const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  // Letters, marks, numbers, punctuation and symbols, which utf8proc numbers consecutively from Lu
  // to So; of the separators only the ASCII space counts, so a no-break space is not printable.
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_SO;
}

std::string_view trimUnicodeSpace(std::string_view text) {
  std::size_t start = text.size();
  std::size_t end = 0;
  for (const CodePoint cp : CodePoints(text)) {
    if (isUnicodeWhiteSpace(cp.value)) continue;
    start = std::min(start, cp.offset);
    end = cp.offset + cp.length;
  }
  // start begins past the end and end at 0, so empty or all-space text gives an empty view; "  ab
  // " gives "ab".
  return start < end ? text.substr(start, end - start) : text.substr(0, 0);
}

// Runs of whitespace collapse, so no word is ever empty: " a  b" yields "a" and "b".
template <class Words>
Words splitAtUnicodeSpace(std::string_view text) {
  Words words;
  std::size_t start = std::string_view::npos;
  for (const CodePoint cp : CodePoints(text)) {
    if (isUnicodeWhiteSpace(cp.value)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, cp.offset - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = cp.offset;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// The template is defined here, so both container types callers use are instantiated explicitly.
template std::vector<std::string_view> splitAtUnicodeSpace(std::string_view);
template std::vector<std::string_view, WipingAllocator<std::string_view>> splitAtUnicodeSpace(
    std::string_view);

namespace {
template <class Out, class Map>
Out mapCase(std::string_view text, Map map) {
  Out out;
  out.reserve(text.size());
  for (const CodePoint cp : CodePoints(text)) {
    utf8proc_uint8_t buf[4];
    // Maps each code point to one code point, so the output has exactly as many code points as the
    // input.
    const auto n = utf8proc_encode_char(map(static_cast<utf8proc_int32_t>(cp.value)), buf);
    out.append(std::string_view(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n)));
  }
  return out;
}
}  // namespace

std::string toLowerUnicode(std::string_view text) {
  return mapCase<std::string>(text, utf8proc_tolower);
}
std::string toUpperUnicode(std::string_view text) {
  return mapCase<std::string>(text, utf8proc_toupper);
}
SecretText toLowerUnicodeSecret(std::string_view text) {
  return mapCase<SecretText>(text, utf8proc_tolower);
}

bool isLetter(char32_t cp) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  // Upper, lower, title, modifier and other letters; marks and digits are not letters.
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
}

bool isNonSpacingMark(char32_t cp) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_MN;
}

}  // namespace zeran
