#include "engine/secret_strength.hpp"

#include <utf8proc.h>
#include <zxcvbn.h>

#include <array>
#include <cmath>

#include "engine/secret.hpp"
#include "engine/unicode.hpp"

namespace zeran {

namespace {

// ---------------------------------------------------------------------------
// The attacker this program warns about, in one place. Every figure is
// rounded in the attacker's favour, so a warning may come early, never late.
//
// 1,000 current graphics cards working together on one user's secret, who
// know the mode, salt and word count (all of which are public or guessable)
// and try secrets in the order zxcvbn models. The cost of telling a right
// guess from a wrong one (deriving addresses and looking them up) is left
// out, and so is the extra SHA-256 stretching of the zeran mode.
constexpr double kAttackerCards = 1000;
//
// bip39 mode: one PBKDF2-HMAC-SHA512 of 2048 rounds per guess. hashcat
// 6.2.6's published benchmark of an RTX 4090 runs PBKDF2-HMAC-SHA512 with
// 1,023 rounds (its mode 7100) at 3,122 kH/s: 3.2e9 rounds a second, 1.56
// million guesses a second at 2048 rounds. Newer cards run this about 1.4
// times faster; rounded up to 3 million a card.
constexpr double kBip39GuessesPerCardSecond = 3e6;
//
// zeran mode: one Argon2id of 256 MiB, 8 passes and 4 lanes per guess, which
// is bound by memory traffic: the first pass writes the area and reads it
// once, each later pass reads it twice and writes it once, 3t - 1 = 23 sweeps
// of 256 MiB, 6.2 GB a guess (lanes share that traffic, they do not lessen
// it). hashcat's Argon2id mode (34000), as published when it was added,
// runs 1,667 a second on an RTX 4090 at 64 MiB and 3 passes (8 sweeps of
// 64 MiB): scaled by traffic, 145 a second here. The fastest current
// data-centre card, at 8 TB/s, could not pass 1,300 a second; rounded up to
// 2,000 a card.
constexpr double kZeranGuessesPerCardSecond = 2000;
// ---------------------------------------------------------------------------

// zxcvbn's cost grows faster than the length (a run of one repeated
// character of 100 takes about 10 ms, of 64 about 1.5 ms, here). Cutting
// the input can only lower the estimate: anyone who can guess the whole
// text can guess its beginning in as many tries, so the beginning's guesses
// are a lower bound on the whole's, and the cut errs toward the attacker.
// Any 64 characters that are not a weak pattern are far beyond the warning's
// threshold anyway (the threshold is about 63 bits).

// zxcvbn knows English dictionaries and ASCII keyboards; it would price
// each byte of a UTF-8 letter as a character drawn from a large set, which
// overstates a secret in another script (a common Russian word of six
// letters came out at 80 bits). So, for the estimate only, every letter
// outside ASCII counts as one lower-case ASCII letter, and the combining
// marks NFKD splits off accented letters are dropped: an accent costs an
// attacker next to nothing. Both changes can only lower the estimate.
void appendEstimateForm(SecretText& out, std::size_t& codePoints, std::string_view text) {
  const SecretText normalised = nfkd(text);
  for (const CodePoint cp : CodePoints(normalised.view())) {
    if (codePoints == kStrengthAnalysedLength) return;
    if (cp.value < 0x80) {
      // NUL would end the text for zxcvbn: count it as any other control.
      out.push_back(cp.value == 0 ? '\x01' : static_cast<char>(cp.value));
    } else if (utf8proc_category(static_cast<utf8proc_int32_t>(cp.value)) == UTF8PROC_CATEGORY_MN) {
      continue;
    } else {
      out.push_back(static_cast<char>('a' + cp.value % 26));
    }
    ++codePoints;
  }
}

// zxcvbn copies parts of the text onto its stack; those bytes are
// overwritten before the estimate is handed back.
[[gnu::noinline]] void wipeStackBelow() {
  std::array<unsigned char, 64 * 1024> area;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  wipeMemory(area.data(), area.size());
}

}  // namespace

double estimateGuessesLog10(std::string_view secret, std::string_view passphrase) {
  SecretText input;
  input.reserve(kStrengthAnalysedLength + 1);
  std::size_t codePoints = 0;
  appendEstimateForm(input, codePoints, secret);
  appendEstimateForm(input, codePoints, passphrase);
  input.push_back('\0');
  // Without a dictionary file: the library's dictionaries are compiled in.
  const double bits = ZxcvbnMatch(input.data(), nullptr, nullptr);
  wipeStackBelow();
  return bits * std::log10(2.0);
}

double secondsToGuess(double guessesLog10, Mode mode) {
  const double perCard =
      mode == kModeZeran ? kZeranGuessesPerCardSecond : kBip39GuessesPerCardSecond;
  return std::pow(10.0, guessesLog10) / (perCard * kAttackerCards);
}

std::string describeDuration(double seconds) {
  struct Unit {
    const char* name;
    double seconds;
  };
  static constexpr double kDay = 24 * 3600;
  static constexpr double kYear = 365.25 * kDay;
  static constexpr Unit kUnits[] = {
      {"year", kYear}, {"month", kYear / 12}, {"day", kDay},
      {"hour", 3600},  {"minute", 60},        {"second", 1},
  };
  if (!(seconds >= 1)) return "under a second";
  for (const Unit& unit : kUnits) {
    if (seconds < unit.seconds) continue;
    const long count = std::lround(seconds / unit.seconds);
    return "about " + std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s");
  }
  return "under a second";  // not reached: seconds >= 1
}

std::optional<std::string> secretStrengthWarning(std::string_view secret,
                                                 std::string_view passphrase, Mode mode) {
  const double seconds = secondsToGuess(estimateGuessesLog10(secret, passphrase), mode);
  if (seconds >= kWarnBelowSeconds) return std::nullopt;
  const Mode priced = mode == kModeZeran ? kModeZeran : kModeBip39;
  return "This secret could be guessed in " + describeDuration(seconds) +
         " by a well-equipped attacker (" + std::string(priced) +
         " mode). A longer secret of unrelated words is much stronger.";
}

}  // namespace zeran
