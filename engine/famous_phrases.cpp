#include "engine/famous_phrases.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/crypto.hpp"
#include "engine/phrases/famous_phrase_set.hpp"
#include "engine/unicode.hpp"

namespace zeran {

namespace {

// The shortest plain form the set holds (shorter ones are guessed quickly
// in any case).
constexpr std::size_t kMinPhraseLetters = 8;

bool inPhraseSet(std::string_view form) {
  Sha256Digest digest = sha256(asBytes(form));
  const std::size_t bucket = std::size_t{digest[0]} << 8 | digest[1];
  const std::uint32_t value = std::uint32_t{digest[2]} << 24 | std::uint32_t{digest[3]} << 16 |
                              std::uint32_t{digest[4]} << 8 | digest[5];
  wipeMemory(digest.data(), digest.size());
  const PhraseSetData& set = kFamousPhraseSet;
  std::size_t begin = set.coarse[bucket / kPhraseSetCoarseStep];
  for (std::size_t b = bucket - bucket % kPhraseSetCoarseStep; b < bucket; ++b)
    begin += set.counts[b];
  const std::uint32_t* first = set.stored + begin;
  const std::uint32_t* last = first + set.counts[bucket];
  return std::binary_search(first, last, value);
}

// "Password" in the languages and scripts most secrets outside English are
// written in; people use the word itself as often in Kyiv as in Kansas.
constexpr std::string_view kPasswordWords[] = {
    "пароль",     "密码",        "密碼",     "パスワード", "비밀번호",   "κωδικός", "συνθηματικό",
    "contraseña", "clave",       "passwort", "kennwort",   "motdepasse", "senha",   "parola",
    "wachtwoord", "hasło",       "heslo",    "jelszó",     "şifre",      "sifre",   "lösenord",
    "salasana",   "adgangskode", "passord",  "كلمةالسر",   "كلمةالمرور", "סיסמה",   "पासवर्ड",
    "matkhau",    "katasandi",   "รหัสผ่าน",
};

std::optional<PhraseMatch> matchPasswordWord(std::string_view plainForm) {
  for (std::string_view word : kPasswordWords) {
    const SecretText form = plainPhraseForm(word);
    if (form.empty() || !plainForm.starts_with(form.view())) continue;
    // The extra letters are counted as code points.
    std::size_t extra = 0;
    for ([[maybe_unused]] const CodePoint cp : CodePoints(plainForm.substr(form.size()))) ++extra;
    if (extra <= kPhraseExtraLetters) {
      return PhraseMatch{PhraseKind::commonPassword, extra,
                         std::log10(static_cast<double>(std::size(kPasswordWords)))};
    }
  }
  return std::nullopt;
}

}  // namespace

SecretText plainPhraseForm(std::string_view text) {
  const SecretText normalised = nfkdOrAsIs(text);
  SecretText out;
  out.reserve(normalised.size());
  for (const CodePoint cp : CodePoints(normalised.view())) {
    const auto point = static_cast<utf8proc_int32_t>(cp.value);
    const utf8proc_category_t category = utf8proc_category(point);
    if (category < UTF8PROC_CATEGORY_LU || category > UTF8PROC_CATEGORY_LO) continue;
    std::string letter;
    appendUtf8(letter, static_cast<char32_t>(utf8proc_tolower(point)));
    out.append(letter);
    wipeMemory(letter.data(), letter.size());
  }
  return out;
}

std::optional<PhraseMatch> matchKnownPhrase(std::string_view plainForm) {
  if (auto word = matchPasswordWord(plainForm)) return word;
  // The set holds ASCII forms only: extra letters are counted in bytes.
  for (std::size_t extra = 0; extra <= kPhraseExtraLetters && extra < plainForm.size(); ++extra) {
    const std::string_view head = plainForm.substr(0, plainForm.size() - extra);
    if (head.size() < kMinPhraseLetters) break;
    if (inPhraseSet(head)) {
      return PhraseMatch{PhraseKind::wellKnownPhrase, extra,
                         std::log10(static_cast<double>(famousPhraseCount()))};
    }
  }
  return std::nullopt;
}

std::size_t famousPhraseCount() {
  return kFamousPhraseSet.coarse[kPhraseSetBuckets / kPhraseSetCoarseStep];
}

}  // namespace zeran
