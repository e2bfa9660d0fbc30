#include "terminal/verify_command.hpp"

#include <string>

#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "terminal/checks/mnemonic_check.hpp"
#include "terminal/input.hpp"
#include "terminal/screen.hpp"

namespace zeran {

int verifyMnemonic() {
  printBanner();
  writeRaw("\n");
  printColored("🔍 VERIFY MNEMONIC", colorCyan);
  writeRaw("\n");
  writeRaw(ruleLine("═", kSectionRuleLength) + "\n\n");
  // The phrase is echoed as typed: it is checked, not kept.
  printColored("📝 Enter mnemonic to verify: ", colorBlue);

  const SecretText line = readLine();
  const MnemonicCheck check = checkMnemonicLine(line.view());
  for (const OutputPiece& piece : check.output) {
    if (piece.color.empty()) {
      writeRaw(fitLines(piece.text.view(), layoutWidth()));
    } else {
      printFitted(piece.text.view(), piece.color);
    }
  }
  return check.exitStatus;
}

}  // namespace zeran
