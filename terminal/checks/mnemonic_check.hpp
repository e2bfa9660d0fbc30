#pragma once
// What `verify` says about one typed phrase. The checks run in a fixed order
// (word count, word list, words, checksum) and the first failure ends them;
// after unknown words come the list words each was probably meant to be, and
// after any verdict on a zeran-length phrase a note that such phrases carry
// no checksum. Kept free of terminal I/O so that every message can be tested
// directly.
#include <string>
#include <string_view>
#include <vector>

#include "engine/copy_comparison.hpp"
#include "engine/secret.hpp"

namespace zeran {

// A piece of output, for printFitted: in its colour when `color` is set,
// as it is otherwise. Newlines are pieces of their own, outside any colour. The
// text may quote typed words, which are part of a secret: wiping storage.
struct OutputPiece {
  SecretText text;
  std::string_view color;
};

struct MnemonicCheck {
  std::vector<OutputPiece> output;  // everything printed after the line is read
  int exitStatus = 0;               // 0 valid, 1 any failure
};

// lookupForm, the form a word is looked up in, is engine/copy_comparison.hpp's.

// `line` is the line as readLine returns it (trimmed, NFKD). Loads the word
// list if it is not loaded yet.
MnemonicCheck checkMnemonicLine(std::string_view line);

}  // namespace zeran
