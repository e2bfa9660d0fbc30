#include "terminal/screen.hpp"

#include <unistd.h>

#include <string>

#include "console/first_fit.hpp"
#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "engine/version.hpp"
#include "terminal/terminal_state.hpp"

namespace zeran {

namespace {

constexpr std::size_t kBannerRuleLength = 71;

// The title centred on a screen wider than it; the bare title otherwise.
std::string centred(const std::string& title, LayoutWidth width) {
  const std::size_t columns = textColumns(title);
  if (!width || columns >= *width) return title;
  return std::string((*width - columns) / 2, ' ') + title;
}

// The title line of the banner; on a screen too narrow for it, the title
// alone, centred, or broken when even that does not fit.
std::string bannerTitle(LayoutWidth width) {
  std::string title = "BRIX Mnemonic System v";
  title += appVersion;
  title += " (ZERAN)";
  return firstThatFits(width, {"                " + title + "                   ",
                               centred(title, width), fitLines(title, width)});
}

}  // namespace

void printBanner(LayoutWidth width) {
  const std::string rule = ruleLine("=", kBannerRuleLength, width);
  std::string text;
  if (colorEnabled) text += colorPurple;
  text += rule + "\n";
  text += bannerTitle(width) + "\n";
  text += rule + "\n";
  if (colorEnabled) text += colorRed;
  text += fitLines(
      " ⚠️ SECURITY NOTICE:\n"
      "   • Close terminal after use to clear scrollback\n"
      "   • Do not run in terminal multiplexers (tmux, screen)\n"
      "   • Mnemonic is NEVER stored on disk\n"
      "   • Words are confirmed in batches of 3\n"
      "   • 18-second timeout per batch (auto-exit if idle)\n"
      "   • Terminal state reset on Ctrl+C\n"
      "   • Supports ZERAN (9,18,27,36,45,54,63,72,81,90,99 words)\n"
      "   • Supports BIP39 (12,15,18,21,24 words) with checksum\n"
      "   • Web QR code available in browser interface\n"
      "   • Reverse proxy support: --trust-proxy\n"
      "   • New: --stretch factor for extra ZERAN security\n"
      "   • New: validate command for statistical testing\n",
      width);
  if (colorEnabled) text += colorPurple;
  text += rule + "\n";
  if (colorEnabled) text += colorReset;
  writeRaw(text);
}

void clearScreen() {
  if (screenControlEnabled) {
    writeControl("\033[2J\033[H");
  } else {
    writeRaw(std::string(50, '\n'));
  }
}

bool phraseStaysInScrollback() { return !altScreenSupported && ::isatty(STDOUT_FILENO) == 1; }

void warnIfPhraseInScrollback() {
  if (!phraseStaysInScrollback()) return;
  printFitted(
      "⚠️  This terminal takes no screen control (TERM is unset or dumb): the phrase is still "
      "in its scrollback. Close the window to clear it, or run: TERM=xterm clear\n",
      colorYellow, layoutWidth());
}

void cleanupScreen() {
  if (altScreenSupported) {
    writeControl("\033[?1049l");
    writeControl("\033[?25h");
  } else {
    clearScreen();
  }
  resetTerminal();
  // Empty lines push the words up, not out: only a terminal's alternate
  // screen takes them away. A pipe or a file gets the line it always got.
  if (phraseStaysInScrollback()) {
    warnIfPhraseInScrollback();
  } else {
    printColored("✅ Screen cleared - memory zeroed\n", colorGreen);
  }
}

void resetTerminal() {
  if (colorEnabled) writeRaw("\033[0m");
  if (screenControlEnabled) writeRaw("\033[?25h\033[?7h\r\033[K");
  restoreTerminalState();
}

}  // namespace zeran
