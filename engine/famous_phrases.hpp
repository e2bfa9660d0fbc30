#pragma once
// Phrases a searcher tries before any combination of words: famous lines,
// verses, pangrams, published example and test phrases, and the word for
// "password" in many languages. Compared in their plain form, so that case,
// spacing, punctuation and digits do not hide them.
#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/secret.hpp"

namespace zeran {

// The letters of the text (NFKD, combining marks dropped), in lower case;
// everything else (spaces, punctuation, digits, symbols) is left out.
SecretText plainPhraseForm(std::string_view text);

enum class PhraseKind { wellKnownPhrase, commonPassword };

struct PhraseMatch {
  PhraseKind kind;
  std::size_t extraLetters;  // letters after the phrase, at most kPhraseExtraLetters
  double listSizeLog10;      // how many phrases of this kind a searcher tries
};

// A known phrase followed by at most this many more letters still counts.
inline constexpr std::size_t kPhraseExtraLetters = 4;

// Whether a plain form is a known phrase, or one with a few more letters;
// the fewest extra letters win.
std::optional<PhraseMatch> matchKnownPhrase(std::string_view plainForm);

// The number of phrases in the embedded set (for the notes and tests).
std::size_t famousPhraseCount();

}  // namespace zeran
