#pragma once
// printf-style formatting into a string, for the quoted formats of the
// messages ("%3d.", "%-15s" and the like).
#include <cstddef>
#include <string>
#include <string_view>

namespace zeran {

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the text left-aligned in `width` characters (code points, not
// bytes), padded with spaces; a longer text is appended whole.
template <class Out>
void appendPadded(Out& out, std::string_view text, std::size_t width);

std::size_t countCodePoints(std::string_view text);

template <class Out>
void appendPadded(Out& out, std::string_view text, std::size_t width) {
  out.append(text);
  for (std::size_t n = countCodePoints(text); n < width; ++n) out.append(std::string_view(" "));
}

}  // namespace zeran
