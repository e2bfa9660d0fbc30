#include "engine/secret_strength.hpp"

#include <utf8proc.h>
#include <zxcvbn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/famous_phrases.hpp"
#include "engine/keyboard_layouts.hpp"
#include "engine/secret.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"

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
//
// The plainer spellings are made from at most this many code points, which
// keeps every step of the estimate bounded for a secret of any length.
constexpr std::size_t kSpellingLimit = 256;

// What a searcher pays to try a plainer spelling besides the secret's own:
// the readings of Cyrillic and Greek letters as keys are one more try per
// guess; a known phrase is tried in about a hundred spellings (case, spaces,
// punctuation); a letter after it is one of 26.
const double kKeyReadingLog10 = std::log10(2.0);
constexpr double kPhraseSpellingsLog10 = 2;
const double kLetterLog10 = std::log10(26.0);

// The separators a searcher tries between words.
constexpr std::string_view kSeparators = " -._,";
bool isSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

// Punctuation that a phrase's spellings cover: dropping it changes nothing a
// searcher must guess. Other symbols and digits around a phrase are priced.
bool isTextPunctuation(char32_t cp) {
  constexpr std::u32string_view kMarks =
      U" -._,'\"!?;:()\u2018\u2019\u201c\u201d\u2013\u2014\u2026";
  return kMarks.find(cp) != std::u32string_view::npos;
}

// zxcvbn knows English dictionaries and ASCII keyboards; it would price
// each byte of a UTF-8 letter as a character drawn from a large set, which
// overstates a secret in another script (a common Russian word of six
// letters came out at 80 bits). So, for the estimate only, every letter
// outside ASCII counts as one lower-case ASCII letter, and the combining
// marks NFKD splits off accented letters are dropped: an accent costs an
// attacker next to nothing. Both changes can only lower the estimate.
SecretText estimateForm(std::string_view normalised) {
  SecretText out;
  out.reserve(kSpellingLimit);
  for (const CodePoint cp : CodePoints(normalised)) {
    if (out.size() == kSpellingLimit) break;
    if (cp.value < 0x80) {
      // NUL would end the text for zxcvbn: count it as any other control.
      out.push_back(cp.value == 0 ? '\x01' : static_cast<char>(cp.value));
    } else if (utf8proc_category(static_cast<utf8proc_int32_t>(cp.value)) != UTF8PROC_CATEGORY_MN) {
      out.push_back(static_cast<char>('a' + cp.value % 26));
    }
  }
  return out;
}

// The words zxcvbn is given besides its own dictionaries: this program's own
// words, which a searcher aiming at its users tries first. The 2,048 list
// words are priced apart (listWordsScore): zxcvbn's time grows with every
// word it is given (2,048 more make each call twenty times slower), and it
// would price each by its place in the list, which is alphabetical.
const char** userDictionary() {
  static const char* kOwnWords[] = {
      "zeran",   "brix",     "plover",       "canopy",     "ridgewalk",  "mnemonic",
      "master",  "secret",   "mastersecret", "passphrase", "seedphrase", "wallet",
      "bitcoin", "satoshi",  "nakamoto",     "ethereum",   "crypto",     "trezor",
      "ledger",  "electrum", "metamask",     "blockchain", "hodl",       nullptr,
  };
  return kOwnWords;
}

// zxcvbn copies parts of the text onto its stack; those bytes are
// overwritten before the estimate is handed back.
[[gnu::noinline]] void wipeStackBelow() {
  std::array<unsigned char, 64 * 1024> area;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  wipeMemory(area.data(), area.size());
}

// The weak point of a match list: the kind of pattern that covers most of
// the text. One dictionary word that covers half the text or more is a
// common password (zxcvbn's dictionaries are led by leaked passwords); a
// list word is a common word.
WeakPoint weakPointOf(const ZxcMatch_t* matches, int length) {
  std::array<int, 8> covered{};
  int longestDictionaryWord = 0;
  for (const ZxcMatch_t* m = matches; m != nullptr; m = m->Next) {
    WeakPoint point = WeakPoint::none;
    switch (static_cast<int>(m->Type) & ~MULTIPLE_MATCH) {
      case DICTIONARY_MATCH:
      case DICT_LEET_MATCH:
        longestDictionaryWord = std::max(longestDictionaryWord, m->Length);
        point = WeakPoint::commonWords;
        break;
      case USER_MATCH:
      case USER_LEET_MATCH:
        point = WeakPoint::commonWords;
        break;
      case REPEATS_MATCH:
        point = WeakPoint::repeatedWord;
        break;
      case SEQUENCE_MATCH:
        point = WeakPoint::sequence;
        break;
      case SPATIAL_MATCH:
        point = WeakPoint::keyboardRow;
        break;
      case DATE_MATCH:
      case YEAR_MATCH:
        point = WeakPoint::date;
        break;
      default:
        continue;
    }
    if ((static_cast<int>(m->Type) & MULTIPLE_MATCH) != 0) point = WeakPoint::repeatedWord;
    covered[static_cast<std::size_t>(point)] += m->Length;
  }
  auto most = std::max_element(covered.begin(), covered.end());
  if (*most == 0) return WeakPoint::none;
  const auto point = static_cast<WeakPoint>(most - covered.begin());
  if (point == WeakPoint::commonWords && 2 * longestDictionaryWord >= length)
    return WeakPoint::commonPassword;
  return point;
}

struct Scored {
  double log10;
  WeakPoint weakPoint;
};

// zxcvbn's estimate of an estimate form, cut to the analysed length; the
// places where its matches begin and end go to `boundaries` when asked for.
Scored zxcvbnScore(std::string_view form, std::vector<int>* boundaries = nullptr) {
  SecretText input(form.substr(0, kStrengthAnalysedLength));
  const int length = static_cast<int>(input.size());
  input.push_back('\0');
  ZxcMatch_t* matches = nullptr;
  const double bits = ZxcvbnMatch(input.data(), userDictionary(), &matches);
  const WeakPoint point = weakPointOf(matches, length);
  if (boundaries != nullptr) {
    boundaries->clear();
    for (const ZxcMatch_t* m = matches; m != nullptr; m = m->Next) {
      boundaries->push_back(m->Begin);
      boundaries->push_back(m->Begin + m->Length);
    }
  }
  ZxcvbnFreeInfo(matches);
  input.clear();
  wipeStackBelow();
  return {bits * std::log10(2.0), point};
}

double log10Binomial(double n, double k) {
  return (std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1)) / std::log(10.0);
}

// What it costs to put the capitals back into a case-folded spelling. When
// each word (a run of letters) is all lower case, all capitals or capitalised,
// one of three tries per word; otherwise the ways of choosing which letters
// are capitals, as zxcvbn counts them. The cheaper of the two; nothing when
// there is no capital.
std::optional<double> capitalsCost(std::string_view form) {
  const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
  int letters = 0, capitals = 0, words = 0;
  bool shaped = true;
  for (std::size_t i = 0; i < form.size();) {
    if (!isUpper(form[i]) && !isLower(form[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    int upper = 0;
    while (end < form.size() && (isUpper(form[end]) || isLower(form[end])))
      upper += isUpper(form[end++]);
    const int length = static_cast<int>(end - i);
    const bool capitalised = upper == 1 && isUpper(form[i]);
    shaped = shaped && (upper == 0 || upper == length || capitalised);
    letters += length;
    capitals += upper;
    ++words;
    i = end;
  }
  if (capitals == 0) return std::nullopt;
  double ways = 0;
  for (int i = 1; i <= std::min(capitals, letters - capitals); ++i)
    ways += std::pow(10.0, log10Binomial(letters, i));
  double cost = capitals == letters ? std::log10(2.0) : std::log10(std::max(ways, 1.0));
  if (shaped) cost = std::min(cost, words * std::log10(3.0));
  return cost;
}

SecretText folded(std::string_view form) {
  SecretText out(form);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

// The form without its separators, and where each stood in it.
struct Stripped {
  SecretText form;
  std::vector<int> places;
  SecretText used;  // the separators that occur, each once
};

Stripped withoutSeparators(std::string_view form) {
  Stripped out;
  for (const char c : form) {
    if (!isSeparator(c)) {
      out.form.push_back(c);
      continue;
    }
    out.places.push_back(static_cast<int>(out.form.size()));
    if (out.used.view().find(c) == std::string_view::npos) out.used.push_back(c);
  }
  return out;
}

// What it costs to put the separators back: when each stands where a word
// or pattern of the stripped spelling begins or ends, only which separator
// (one of five, or one of five at each place when several are used);
// otherwise also where they go.
double separatorsCost(const Stripped& stripped, const std::vector<int>& boundaries) {
  const int analysed = static_cast<int>(std::min(stripped.form.size(), kStrengthAnalysedLength));
  int elsewhere = 0, counted = 0;
  for (const int place : stripped.places) {
    if (place > analysed) break;
    ++counted;
    const bool atBoundary =
        place == 0 || place == analysed ||
        std::find(boundaries.begin(), boundaries.end(), place) != boundaries.end();
    if (!atBoundary) ++elsewhere;
  }
  const double choice = std::log10(static_cast<double>(kSeparators.size()));
  double cost = stripped.used.size() == 1 ? choice : counted * choice;
  if (elsewhere > 0) cost += log10Binomial(analysed + elsewhere, elsewhere);
  return cost;
}

// A searcher who knows the list tries its words in every combination: each
// list word costs one of 2,048, any other character one of the 95 printable
// ones. The cheapest reading of the (lower-case, separator-free) form as
// such a sequence, and where its words begin and end.
Scored listWordsScore(std::string_view form, std::vector<int>& boundaries) {
  const auto list = getWordlist();
  const std::string_view text = form.substr(0, kStrengthAnalysedLength);
  const std::size_t n = text.size();
  const double wordLog10 = std::log10(2048.0);
  const double otherLog10 = std::log10(95.0);
  // cost[i]: the cheapest reading of text[i..]; next[i]: where its first
  // piece ends.
  std::vector<double> cost(n + 1, 0);
  std::vector<std::size_t> next(n + 1, n);
  for (std::size_t i = n; i-- > 0;) {
    cost[i] = cost[i + 1] + otherLog10;
    next[i] = i + 1;
    if (!list) continue;
    for (std::size_t length = 3; length <= 8 && i + length <= n; ++length) {
      const std::string_view piece = text.substr(i, length);
      const auto found = std::lower_bound(
          list->words.begin(), list->words.end(), piece,
          [](const std::string& word, std::string_view key) { return word < key; });
      if (found == list->words.end() || *found != piece) continue;
      if (cost[i + length] + wordLog10 < cost[i]) {
        cost[i] = cost[i + length] + wordLog10;
        next[i] = i + length;
      }
    }
  }
  boundaries.clear();
  for (std::size_t i = 0; i < n; i = next[i]) boundaries.push_back(static_cast<int>(i));
  boundaries.push_back(static_cast<int>(n));
  return {cost[0], WeakPoint::commonWords};
}

void keepLowest(StrengthEstimate& best, Scored scored, double cost) {
  if (scored.log10 + cost < best.guessesLog10) best = {scored.log10 + cost, scored.weakPoint};
}

// Every plainer spelling of one reading of the text (NFKD), each charged
// what it costs to try.
void estimateSpellings(StrengthEstimate& best, std::string_view normalised, double cost) {
  const SecretText form = estimateForm(normalised);
  // Letters outside ASCII reach zxcvbn as stand-ins, whose patterns say
  // nothing about the letters: such a text is priced, its weak point not
  // named.
  bool standIns = false;
  for (const CodePoint cp : CodePoints(normalised)) {
    standIns = standIns || (cp.value >= 0x80 && !isNonSpacingMark(cp.value));
  }
  const auto keep = [&](Scored scored, double spent) {
    if (standIns) scored.weakPoint = WeakPoint::none;
    keepLowest(best, scored, spent);
  };
  keep(zxcvbnScore(form.view()), cost);
  const std::optional<double> capitals = capitalsCost(form.view());
  const double foldCost = capitals.value_or(0);
  if (capitals) keep(zxcvbnScore(folded(form.view()).view()), cost + foldCost);
  const Stripped stripped = withoutSeparators(form.view());
  const SecretText plain = folded(stripped.form.view());
  std::vector<int> boundaries;
  const Scored words = listWordsScore(plain.view(), boundaries);
  keep(words,
       cost + foldCost + (stripped.places.empty() ? 0 : separatorsCost(stripped, boundaries)));
  if (stripped.places.empty()) return;
  const Scored joined = zxcvbnScore(stripped.form.view(), &boundaries);
  const double separators = separatorsCost(stripped, boundaries);
  keep(joined, cost + separators);
  if (capitals) keep(zxcvbnScore(plain.view()), cost + separators + foldCost);
}

// A known phrase, as typed or with a few letters after it. Digits and
// symbols around it are priced by zxcvbn; spacing and punctuation are among
// the phrase's spellings.
void estimatePhrase(StrengthEstimate& best, std::string_view normalised, double cost) {
  const SecretText plain = plainPhraseForm(normalised.substr(0, 4 * kSpellingLimit));
  const std::optional<PhraseMatch> match = matchKnownPhrase(plain.view());
  if (!match) return;
  SecretText rest;
  for (const CodePoint cp : CodePoints(normalised)) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(cp.value));
    const bool letter = category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
    if (letter || category == UTF8PROC_CATEGORY_MN || isTextPunctuation(cp.value)) continue;
    rest.append(normalised.substr(cp.offset, cp.length));
  }
  const double restLog10 = rest.empty() ? 0 : zxcvbnScore(estimateForm(rest.view()).view()).log10;
  const double log10 = match->listSizeLog10 + kPhraseSpellingsLog10 +
                       static_cast<double>(match->extraLetters) * kLetterLog10 + restLog10 + cost;
  if (log10 < best.guessesLog10) {
    best = {log10, match->kind == PhraseKind::commonPassword ? WeakPoint::commonPassword
                                                             : WeakPoint::wellKnownPhrase};
  }
}

}  // namespace

StrengthEstimate estimateStrength(std::string_view secret, std::string_view passphrase) {
  SecretText text = nfkdOrAsIs(secret);
  text.append(nfkdOrAsIs(passphrase).view());
  StrengthEstimate best{std::numeric_limits<double>::infinity(), WeakPoint::none};
  estimatePhrase(best, text.view(), 0);
  estimateSpellings(best, text.view(), 0);
  if (const std::optional<SecretText> keys = qwertyReading(text.view())) {
    const SecretText normalisedKeys = nfkdOrAsIs(keys->view());
    estimatePhrase(best, normalisedKeys.view(), kKeyReadingLog10);
    estimateSpellings(best, normalisedKeys.view(), kKeyReadingLog10);
  }
  return best;
}

double estimateGuessesLog10(std::string_view secret, std::string_view passphrase) {
  return estimateStrength(secret, passphrase).guessesLog10;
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

std::string_view weakPointText(WeakPoint point) {
  switch (point) {
    case WeakPoint::wellKnownPhrase:
      return "a well-known phrase";
    case WeakPoint::commonPassword:
      return "a common password";
    case WeakPoint::commonWords:
      return "a few common words";
    case WeakPoint::keyboardRow:
      return "a keyboard row";
    case WeakPoint::sequence:
      return "a simple sequence";
    case WeakPoint::date:
      return "a date";
    case WeakPoint::repeatedWord:
      return "a repeated word";
    case WeakPoint::none:
      break;
  }
  return {};
}

std::optional<std::string> secretStrengthWarning(std::string_view secret,
                                                 std::string_view passphrase, Mode mode) {
  const StrengthEstimate estimate = estimateStrength(secret, passphrase);
  const double seconds = secondsToGuess(estimate.guessesLog10, mode);
  if (seconds >= kWarnBelowSeconds) return std::nullopt;
  const Mode priced = mode == kModeZeran ? kModeZeran : kModeBip39;
  static constexpr double kDay = 24 * 3600;
  const char* grade = seconds < kDay            ? "very weak"
                      : seconds < 365.25 * kDay ? "weak"
                                                : "not strong enough";
  std::string when = describeDuration(seconds);
  if (when.starts_with("about ")) when = "as little as " + when.substr(6);
  const std::string_view point = weakPointText(estimate.weakPoint);
  const std::string why = point.empty() ? "it is short" : "it is built on " + std::string(point);
  return "This secret is " + std::string(grade) + ": it could be found in " + when +
         " by a well-equipped attacker (" + std::string(priced) + " mode), because " + why +
         ". If money already depends on it, move the money to a phrase from a stronger secret. "
         "Six or more words picked at random make a strong secret.";
}

}  // namespace zeran
