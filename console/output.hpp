#pragma once
// Colour, palette and the writers every front end prints through. Colour
// and screen control detection run once, before main: afterwards
// `colorEnabled`, `screenControlEnabled` and `altScreenSupported` never
// change.
#include <string>
#include <string_view>

namespace zeran {

extern const bool colorEnabled;

// Standard output is a terminal that understands control sequences (TERM set,
// not empty and not "dumb"): the alternate screen, clearing, the cursor's
// visibility and movement. NO_COLOR does not take these away: it asks for no
// colour, and a phrase left on screen because colour was declined would be a
// poor trade.
extern const bool screenControlEnabled;
extern const bool altScreenSupported;  // always equal to screenControlEnabled

// NO_COLOR is set and not empty: colour is off as for a terminal that cannot
// show it, and even the texts that carry their own colour lose it.
extern const bool colorForbidden;

// 256-colour foreground selections, and the reset written after every
// coloured text.
inline constexpr std::string_view colorRed = "\033[38;5;196m";
inline constexpr std::string_view colorGreen = "\033[38;5;46m";
inline constexpr std::string_view colorYellow = "\033[38;5;226m";
inline constexpr std::string_view colorBlue = "\033[38;5;39m";
inline constexpr std::string_view colorPurple = "\033[38;5;141m";
inline constexpr std::string_view colorCyan = "\033[38;5;51m";
inline constexpr std::string_view colorGray = "\033[38;5;244m";
inline constexpr std::string_view colorWhite = "\033[38;5;15m";
inline constexpr std::string_view colorReset = "\033[0m";

// Writes to standard output at once (no buffering anywhere on that stream).
// A failed write is not retried; the first failure is kept for the exit
// status (see outputError), except a closed pipe: a reader that stops early
// is no failure of the program.
void writeRaw(std::string_view text);

// Writes one line (the newline added) to standard error, with the same
// record of failures.
void writeErrorLine(std::string_view line);

// Standard output and standard error for the calling thread alone, for the
// rest of the process: every write holds one lock for its whole text, and
// this takes that lock for good, so that another thread's text already under
// way is finished and every later one waits until the process ends. For an
// exit that ends the process while other threads still run, so that its own
// lines stay the last.
void holdOutputUntilExit();

// The errno of the first write to standard output or standard error that
// failed other than by a closed pipe; 0 when none did.
int outputError();

// Writes the text unchanged when colour is on, otherwise stripANSI of it.
void writeString(std::string_view text);

// Writes a control sequence when the terminal takes them
// (screenControlEnabled); nothing otherwise.
void writeControl(std::string_view sequence);

// The bytes of the escape sequence that starts at `pos` (an ESC): up to and
// including the first ASCII letter after it, or to the end of the text when
// none follows. The one reading of escapes that the layout and stripANSI
// share.
std::size_t escapeLength(std::string_view text, std::size_t pos);

// The text without escape sequences (escapeLength); an unfinished sequence
// at the end is dropped. Invalid UTF-8 is written as U+FFFD.
std::string stripANSI(std::string_view text);

// colour + text + reset when colour is on, otherwise the bare text (not
// stripped). Adds no newline. The coloured line is put together in a `Text`:
// std::string, or SecretText for a text that may quote typed words.
template <class Text = std::string>
void printColored(std::string_view text, std::string_view color);

// Colour detection: standard output is a terminal, TERM is set, not empty
// and not "dumb", and NO_COLOR is unset or empty. Exposed for tests.
bool detectColor(bool stdoutIsTerminal, const char* term, const char* noColor = nullptr);

// Screen control: standard output is a terminal and TERM is set, not empty
// and not "dumb". Exposed for tests.
bool detectScreenControl(bool stdoutIsTerminal, const char* term);

// NO_COLOR's rule alone: set and not empty. Exposed for tests.
bool detectColorForbidden(const char* noColor);

}  // namespace zeran
