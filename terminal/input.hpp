#pragma once
// Answers read from standard input. One buffered reader serves every read for
// the life of the process (the prompts and the display's Enter alike), so
// that when input comes from a pipe each line reaches the read it was meant
// for: "secret\npassphrase\n" in one pipe gives both answers. At a terminal
// in line mode nothing changes, since one read returns one line. Buffered
// bytes are wiped as soon as they are handed out.
#include <chrono>
#include <optional>

#include "engine/secret.hpp"

namespace zeran {

// One visible line, up to and including "\n" or the end of input, trimmed of
// Unicode white space and normalised to NFKD. Never fails: at the end of
// input it returns what it has, possibly nothing.
SecretText readLine();

// readLine, also telling how many terminal columns the line took as the
// terminal echoed it (a tab counted as 8, a control character as 2: never
// fewer than it took), so that the echo can be erased.
SecretText readLine(std::size_t& echoedColumns);

// One line without echo, normalised to NFKD and not trimmed. At a terminal
// only echo is turned off (line editing and Ctrl+C stay); the attributes are
// put back afterwards. From a pipe or file: writes "\n", then readLine. A
// failed read gives the empty text.
SecretText readPassword();

// For the display, from the keyboard (terminal_state.hpp): true once a whole
// line (or the end of input) is ready to be taken without blocking; false
// when the deadline passes first.
bool waitForKeyLine(std::chrono::steady_clock::time_point deadline);

// The keyboard's next line, without its "\n"; none at the end of input.
std::optional<SecretText> takeKeyLine();

// Drops every key typed on the keyboard and not yet taken, buffered here or
// still in the terminal; nothing when the keyboard is no terminal (a
// script's piped lines are all meant to be read).
void dropTypedKeys();

// What is on the screen stays there at least this long before a key counts:
// keys that arrive sooner (a double tap, a bouncing key, Enter pressed twice)
// are dropped, so that nothing flashes by unread.
inline constexpr std::chrono::milliseconds kKeySettle{500};

// With a person at the keyboard: waits kKeySettle, dropping the keys typed
// before the call and during it. Called once something is drawn and before
// its prompt appears, so that the prompt shows when keys count again.
// Returns at once when the keyboard is no terminal.
void letKeysSettle();

// Waits for Enter on the keyboard, with no time limit; the end of input ends
// the wait too.
void waitForAcknowledgement();

// Wipes what the readers still hold. Called when the command ends.
void wipeBufferedInput();

// The interrupt handler's wipe: every buffered byte overwritten at once,
// without waiting for a read that may be blocked.
void wipeBufferedInputNow() noexcept;

}  // namespace zeran
