#include "terminal/verify_command.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "console/output.hpp"
#include "console/terminal_width.hpp"
#include "console/text_layout.hpp"
#include "terminal/checks/mnemonic_check.hpp"
#include "terminal/input.hpp"
#include "terminal/screen.hpp"
#include "terminal/terminal_state.hpp"

namespace zeran {

namespace {

constexpr std::string_view kPrompt = "📝 Enter mnemonic to verify: ";

// Moves back to the prompt's first row (the echo may have wrapped over
// several) and clears everything from there down, then writes the prompt
// again with a note in place of the phrase. Rows that have scrolled off the
// top of the screen are out of reach.
void eraseEchoedPhrase(std::size_t echoedColumns, std::optional<ScreenSize> size) {
  const std::size_t rows =
      rowsOfLine(textColumns(kPrompt) + echoedColumns, size ? size->columns : kWideColumns);
  writeRaw("\033[" + std::to_string(rows) + "A\r\033[J");
  writeRaw(fitMessage(inColor(kPrompt, colorBlue) + inColor("(erased from the screen)", colorGray),
                      layoutWidthOf(size)));
  writeRaw("\n");
}

}  // namespace

int verifyMnemonic() {
  const LayoutWidth width = layoutWidth();
  printBanner(width);
  writeRaw("\n");
  printColored("🔍 VERIFY MNEMONIC", colorCyan);
  writeRaw("\n");
  writeRaw(ruleLine("═", kSectionRuleLength, width) + "\n\n");
  // The phrase is echoed as typed, so that it can be corrected while it is
  // typed; once read it is erased from the screen where the terminal
  // understands cursor movement (a terminal with a usable TERM).
  printColored(kPrompt, colorBlue);

  std::size_t echoedColumns = 0;
  const SecretText line = readLine(echoedColumns);
  // The screen as it is once the phrase is typed (a phone may have turned).
  const std::optional<ScreenSize> size = screenSize();
  // NO_COLOR turns colour off, not cursor movement: it erases all the same.
  const bool canMoveCursor = detectColor(::isatty(STDOUT_FILENO) != 0, std::getenv("TERM"));
  if (canMoveCursor && stdinIsTerminal()) eraseEchoedPhrase(echoedColumns, size);
  return printVerdict(checkMnemonicLine(line.view()), layoutWidthOf(size));
}

int printVerdict(const MnemonicCheck& verdict, LayoutWidth width) {
  // The pieces may quote typed words: every copy laid out on the way is
  // wiping storage.
  for (const OutputPiece& piece : verdict.output) {
    printFitted<SecretText>(piece.text.view(), piece.color, width);
  }
  return verdict.exitStatus;
}

}  // namespace zeran
