#pragma once
// How guessable a master secret is: an estimate of the number of guesses a
// searcher who tries likely secrets first needs, and what that costs at this
// program's own price per guess in each mode. The searcher tries well-known
// phrases first, then zxcvbn's model (dictionary words, names, keyboard
// patterns, dates, repeats, sequences, brute force) over the plainer
// spellings of the secret. The front ends warn on a weak secret; they never
// refuse one, so every phrase ever derived stays derivable.
#include <optional>
#include <string>
#include <string_view>

#include "engine/modes.hpp"

namespace zeran {

// What makes a secret easy to guess, as the match list of the estimate
// shows it.
enum class WeakPoint {
  none,             // nothing in particular: the secret is short
  wellKnownPhrase,  // a line, verse or example phrase
  commonPassword,   // one of the passwords people use most
  commonWords,      // a few common words
  keyboardRow,      // keys side by side
  sequence,         // "abcdef", "13579"
  date,             // a date or a year
  repeatedWord,     // a word or pattern repeated
};

struct StrengthEstimate {
  double guessesLog10 = 0;  // base-10 logarithm of the guesses needed
  WeakPoint weakPoint = WeakPoint::none;
};

// Estimated guesses for the master secret and passphrase together. Both are
// taken in NFKD form and each plainer spelling is estimated too: without
// separators (space, hyphen, dot, underscore, comma), in lower case, and
// with Cyrillic and Greek letters read as the QWERTY keys they sit on. Each
// is charged what it costs a searcher to try that spelling, and the lowest
// wins: a plainer spelling can only lower the estimate. Only the first
// kStrengthAnalysedLength code points go to zxcvbn (see the definition for
// why this errs toward the attacker). Well under a millisecond or two for any
// input once the dictionaries are paged in.
StrengthEstimate estimateStrength(std::string_view secret, std::string_view passphrase);

// estimateStrength's number alone.
double estimateGuessesLog10(std::string_view secret, std::string_view passphrase);

inline constexpr std::size_t kStrengthAnalysedLength = 64;

// Seconds the modelled attacker (secret_strength.cpp) needs for that many
// guesses in the mode. An unknown mode is priced as the cheaper one.
double secondsToGuess(double guessesLog10, Mode mode);

// Below this the secret draws a warning: a century.
inline constexpr double kWarnBelowSeconds = 100 * 365.25 * 24 * 3600;

// "about 3 days", "under a second", "about 40 years"; for times under a
// century.
std::string describeDuration(double seconds);

// The words for a weak point, as the warning uses them: "a well-known
// phrase", "a common password", "a keyboard row", "a date", "a repeated
// word"; empty for WeakPoint::none.
std::string_view weakPointText(WeakPoint point);

// The warning for this secret and passphrase in this mode, without the
// leading warning sign, graded by how soon the secret falls: "This secret is
// very weak: it could be found in as little as 3 days by a well-equipped
// attacker (bip39 mode), because it is a well-known phrase. If money already
// depends on it, move the money to a phrase from a stronger secret. Six or
// more words picked at random make a strong secret." Plain ASCII, so that it
// can travel in an HTTP header as it is. Nothing when the secret would hold
// out for a century or more.
std::optional<std::string> secretStrengthWarning(std::string_view secret,
                                                 std::string_view passphrase, Mode mode);

}  // namespace zeran
