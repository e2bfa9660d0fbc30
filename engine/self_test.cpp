/*
 * Runs fixed known-answer checks on hashing, key derivation, NFKD, the embedded word list and both
 * phrase derivations, each a plain function true only on an exact match. runSelfTest walks kChecks
 * in order and stops at the first failure, which it names; ensureSelfTestPassed runs that walk
 * once per process and caches the result, so the costly derivations are paid for once.
 */
#include "engine/self_test.hpp"

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/argon2id.hpp"
#include "engine/bip39_scheme.hpp"
#include "engine/crypto.hpp"
#include "engine/embedded_files.hpp"
#include "engine/hex.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"
#include "engine/zeran_scheme.hpp"

namespace zeran {
namespace {

bool checkSha256() {
  return toHex(sha256(asBytes("abc"))) ==
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
}

// RFC 5869, test case 1.
bool checkHkdf() {
  const std::vector<std::uint8_t> ikm(22, 0x0b);
  const std::vector<std::uint8_t> salt = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                          0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c};
  // Passed with an explicit length of 10 so that the array's terminating NUL is not part of the
  // info.
  const char info[] = "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9";
  std::array<std::uint8_t, 42> okm{};
  // A returned error fails the check before any comparison is made.
  if (hkdfSha256(ikm, salt, std::string_view(info, 10), okm)) return false;
  return toHex(okm) ==
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865";
}

bool checkPbkdf2() {
  std::array<std::uint8_t, 64> out{};
  pbkdf2HmacSha512(asBytes("password"), asBytes("salt"), 2, out);
  return toHex(out) ==
         "e1d9c16aa681708a45f5c7c4e215ceb66e011a2e9f0040713f18aefdb866d53cf76cab2868a39b9f7840edce4"
         "f"
         "ef5a82be67335c77a6068e04112754f27ccf4e";
}

// RFC 9106, the Argon2id vector (32 KiB, 3 passes, 4 lanes on their threads).
bool checkArgon2id() {
  const std::vector<std::uint8_t> password(32, 0x01), salt(16, 0x02), secret(8, 0x03), ad(12, 0x04);
  std::array<std::uint8_t, 32> tag{};
  if (argon2idHash(password, salt, Argon2Params{3, 32, 4}, tag, secret, ad)) return false;
  return toHex(tag) == "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659";
}

bool checkNfkd() {
  const auto becomes = [](std::string_view text, std::string_view normalised) {
    const Result<SecretText> form = nfkd(text);
    // An error from nfkd counts as a mismatch rather than being dereferenced.
    return form && form->view() == normalised;
  };
  // Covers an accented letter split into base and combining mark, fullwidth forms, a ligature, and
  // a Hangul syllable split into its jamo.
  return becomes("caf\u00e9", "cafe\u0301") && becomes("\uff21\uff11", "A1") &&
         becomes("\ufb01", "fi") && becomes("\ud55c", "\u1112\u1161\u11ab");
}

bool checkWordList() {
  auto bytes = programFiles().read("wordlist.txt");
  if (!bytes) return false;
  auto digest = sha256({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  // The digest must match and ensureWordlistLoaded must report no error; loading here leaves the
  // list ready for the derivation checks that follow.
  return toHex(digest) == "187db04a869dd9bc7be80d21a86497d692c0db6abd3aa8cb6be5d618ff757fae" &&
         !ensureWordlistLoaded();
}

// The whole zeran path with a 64 KiB Argon2id; the answer was computed by an
// independent implementation with the default salt, whatever salt the user's
// derivations take.
bool checkZeranDerivation() {
  auto phrase = deriveZERANMnemonicWithCost(DerivationSettings{}, "self-test secret \u00e9",
                                            "passphrase", 9, 0, Argon2Params{1, 64, 4});
  return phrase && phrase->view() == "ghost unaware decorate plug valid vocal escape bag man";
}

bool checkBip39Derivation() {
  // The build's own check, never the user's derivation: no debug lines.
  auto phrase = deriveBIP39Mnemonic(DerivationSettings{}, "correct horse battery staple", "", 12);
  return phrase &&
         phrase->view() ==
             "now timber price poem soul surround grief dress cluster cause improve puppy";
}

// The name both labels the error and is matched against forceFailure; a plain function pointer
// keeps kChecks a constexpr array.
struct Check {
  std::string_view name;
  bool (*run)();
};

// In dependency order: the word list before the derivations that read it.
constexpr std::array kChecks = {
    Check{"SHA-256", checkSha256},
    Check{"HKDF-SHA256", checkHkdf},
    Check{"PBKDF2-HMAC-SHA512", checkPbkdf2},
    Check{"Argon2id", checkArgon2id},
    Check{"NFKD", checkNfkd},
    Check{"word list", checkWordList},
    Check{"zeran derivation", checkZeranDerivation},
    Check{"bip39 derivation", checkBip39Derivation},
};

}  // namespace

MaybeError runSelfTest(std::string_view forceFailure) {
  for (const auto& check : kChecks) {
    // The name is tested before the run, so a forced failure runs nothing and skips every later
    // check; the error's message is the name alone.
    if (check.name == forceFailure || !check.run()) return Error(std::string(check.name));
  }
  return std::nullopt;
}

MaybeError ensureSelfTestPassed(std::string_view forceFailure) {
  static std::once_flag once;
  static MaybeError outcome;
  // Concurrent first callers wait for this single run; every later call only copies the stored
  // outcome.
  std::call_once(once, [forceFailure] { outcome = runSelfTest(forceFailure); });
  return outcome;
}

}  // namespace zeran
