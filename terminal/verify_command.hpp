#pragma once

namespace zeran {

// The verify command: asks for a phrase and checks it against the word list
// and, for bip39 lengths, the checksum. Returns the process's exit status:
// 0 for a valid phrase, 1 after the one red line of a failure.
int verifyMnemonic();

}  // namespace zeran
