#pragma once
// Answers read from standard input. One buffered reader serves every read for
// the life of the process (the prompts and the display's Enter alike), so
// that when input comes from a pipe each line reaches the read it was meant
// for: "secret\npassphrase\n" in one pipe gives both answers. At a terminal
// in line mode nothing changes, since one read returns one line. Buffered
// bytes are wiped as soon as they are handed out.
#include <chrono>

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

// For the display: true once a whole line (or the end of input) is ready to
// be taken without blocking; false when the deadline passes first.
bool waitForInputLine(std::chrono::steady_clock::time_point deadline);

// Takes the next line and drops it (wiped).
void discardInputLine();

// Wipes what the reader still holds. Called when the command ends.
void wipeBufferedInput();

}  // namespace zeran
