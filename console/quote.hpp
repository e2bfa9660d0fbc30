#pragma once
// Text that came from outside (typed, or given on the command line) written
// back in a message: shown, never obeyed. A control character in it could
// otherwise move the cursor, set the window title or clear the screen.
#include <string>
#include <string_view>

#include "engine/secret.hpp"

namespace zeran {

// The text in double quotes: printable characters (Unicode included) as they
// are; quotes, backslashes, control and non-printable characters escaped
// (\t, \n, \x1b, \u00a0, \U0001f600 style); invalid UTF-8 bytes as \xNN.
std::string quoteText(std::string_view text);

// quoteText of the text appended to `out`, a `Text` of the caller's choice:
// std::string, or SecretText for a typed word, which then never passes
// through storage that is not wiped.
template <class Text>
void appendQuoted(Text& out, std::string_view text);

// True when the text holds a control or other non-printable character, or
// bytes that are not UTF-8.
bool needsQuoting(std::string_view text);

// The text as it is when every character of it is printable valid UTF-8, so
// that ordinary input reads as typed; quoteText of it otherwise.
std::string shownSafely(std::string_view text);

}  // namespace zeran
