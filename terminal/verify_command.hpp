#pragma once

namespace zeran {

// The verify command: asks for a phrase and checks it against the word list
// and, for bip39 lengths, the checksum. Returns the process's exit status.
int verifyMnemonic();

}  // namespace zeran
