#pragma once
// The banner and the screen: clearing it, ending the batched display's
// screen, and putting the terminal back as the command found it.
#include "console/terminal_width.hpp"

namespace zeran {

// The title box and the security notice, laid out for `width`; colour
// sequences only when colour is on.
void printBanner(LayoutWidth width);

// "\033[2J\033[H" when colour is on, otherwise 50 empty lines.
void clearScreen();

// Leaves the alternate screen and shows the cursor (or clears the screen when
// there is no alternate screen), resets the terminal, and says so: that the
// screen is cleared, or, on a terminal without screen control, that the
// phrase is still in its scrollback and how to clear it.
void cleanupScreen();

// The scrollback warning alone, when standard output is a terminal that
// takes no screen control; nothing otherwise.
void warnIfPhraseInScrollback();

// Attributes off, cursor shown, line wrap on, the current line erased (when
// colour is on), then the saved terminal attributes applied.
void resetTerminal();

}  // namespace zeran
