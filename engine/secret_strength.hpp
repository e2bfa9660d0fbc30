#pragma once
// How guessable a master secret is: an estimate of the number of guesses a
// searcher who tries likely secrets first needs (zxcvbn's model: dictionary
// words, names, keyboard patterns, dates, repeats, sequences, brute force),
// and what that costs at this program's own price per guess in each mode.
// The front ends warn on a weak secret; they never refuse one, so every
// phrase ever derived stays derivable.
#include <optional>
#include <string>
#include <string_view>

#include "engine/modes.hpp"

namespace zeran {

// Estimated guesses for the master secret and passphrase together, as a
// base-10 logarithm. Both are taken in NFKD form; only the first
// kStrengthAnalysedLength code points of their concatenation are analysed
// (see the definition for why this errs toward the attacker). Fast: well
// under a millisecond for any input once the dictionaries are paged in.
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

// The warning for this secret and passphrase in this mode, without the
// leading warning sign: "This secret could be guessed in about 3 days by a
// well-equipped attacker (bip39 mode). A longer secret of unrelated words is
// much stronger." Plain ASCII, so that it can travel in an HTTP header as it
// is. Nothing when the secret would hold out for a century or more.
std::optional<std::string> secretStrengthWarning(std::string_view secret,
                                                 std::string_view passphrase, Mode mode);

}  // namespace zeran
