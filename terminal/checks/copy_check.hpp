#pragma once
// What `check` says about a written copy of a phrase: whether it matches
// and, if not, which word numbers differ, whether words are missing, extra
// or swapped. It names positions only, never a word of either phrase, so the
// derived phrase is never shown. Free of terminal I/O.
#include <string_view>

#include "engine/modes.hpp"
#include "terminal/checks/mnemonic_check.hpp"

namespace zeran {

// `phrase` is the derived phrase (words separated by single spaces), `copy`
// the line as readLine returns it; its words are compared in lookup form, so
// letter case and surrounding spaces do not matter. `mode` is the mode the
// phrase was derived in, for a hint when the copy's length fits another
// count or mode. Exit status 0 on a match, 1 otherwise.
MnemonicCheck compareWrittenCopy(std::string_view phrase, std::string_view copy, Mode mode);

}  // namespace zeran
