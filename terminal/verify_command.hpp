#pragma once
#include "console/terminal_width.hpp"
#include "terminal/checks/mnemonic_check.hpp"

namespace zeran {

// The verify command: asks for a phrase and checks it against the word list
// and, for bip39 lengths, the checksum; on a terminal the echoed phrase is
// erased once read. Returns the process's exit status: 0 for a valid phrase,
// 1 after the red line of a failure (and the suggestions that follow it).
int verifyMnemonic();

// Writes a verdict's pieces laid out for `width` (through printFitted) and
// returns its exit status; check prints its verdict so too.
int printVerdict(const MnemonicCheck& verdict, LayoutWidth width);

}  // namespace zeran
