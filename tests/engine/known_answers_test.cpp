// Known answers computed by an independent implementation
// (tests/vectors/known-answers.json). The full zeran derivations among them
// run in the slow suite; everything else runs here.
#include <gtest/gtest.h>

#include "engine/bip39_scheme.hpp"
#include "engine/secret_rule.hpp"
#include "engine/settings.hpp"
#include "engine/wordlist.hpp"
#include "engine/zeran_scheme.hpp"
#include "test_support.hpp"

namespace zeran {
namespace {

using nlohmann::json;
using test::fromHex;
using test::toHex;

// The derivation salt a case names, or the default one.
DerivationSettings settingsOf(const json& args) {
  // json::value returns the given default when the key is absent, so a case without
  // derivation_salt uses kDefaultDerivationSalt.
  return {.derivationSalt = args.value("derivation_salt", std::string(kDefaultDerivationSalt))};
}

// Yields an empty string unless expect is an object with an "error" key, so callers treat empty as
// "success expected".
std::string errorOf(const json& expect) {
  return expect.is_object() && expect.contains("error") ? expect["error"].get<std::string>() : "";
}

TEST(KnownAnswers, EveryFastCase) {
  // The word functions below need the list loaded; an error here stops the test before any case
  // runs.
  ASSERT_FALSE(loadWordlist());
  int checked = 0;
  const auto vectors = test::loadVectors("known-answers.json");
  for (const auto& c : vectors["cases"]) {
    const std::string fn = c["fn"];
    const json& args = c["args"];
    const json& expect = c["expect"];
    SCOPED_TRACE(fn + " " + args.dump());
    const DerivationSettings settings = settingsOf(args);
    if (fn == "derive_zeran") {
      // The salt of every case; the phrase only where no Argon2id runs.
      if (c.contains("detail")) {
        auto got =
            deriveDerivationSalt(settings, args["secret"].get<std::string>(),
                                 args["passphrase"].get<std::string>(), args["n"], args["r"]);
        ASSERT_TRUE(got);
        EXPECT_EQ(toHex(got->span()), c["detail"]["salt_hex"]);
      }
      // A case with an expected error must fail in deriveZERANMnemonic with exactly that message.
      if (!errorOf(expect).empty()) {
        auto got = deriveZERANMnemonic(settings, args["secret"].get<std::string>(),
                                       args["passphrase"].get<std::string>(), args["n"], args["r"]);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), errorOf(expect));
      }
    } else if (fn == "derive_salt") {
      auto got = deriveDerivationSalt(settings, args["secret"].get<std::string>(),
                                      args["passphrase"].get<std::string>(), args["n"], args["r"]);
      ASSERT_TRUE(got);
      // Here expect is the hex string itself, compared directly with the JSON value.
      EXPECT_EQ(toHex(got->span()), expect);
    } else if (fn == "stretch") {
      auto data = fromHex(args["data_hex"].get<std::string>());
      EXPECT_EQ(toHex(stretchEntropy(data, args["iterations"]).span()), expect);
    } else if (fn == "words_from_entropy") {
      auto entropy = fromHex(args["entropy_hex"].get<std::string>());
      auto got = generateWordsFromEntropy(entropy, args["count"]);
      // The same case kind can expect either an error message or the space-joined words.
      if (!errorOf(expect).empty()) {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), errorOf(expect));
      } else {
        ASSERT_TRUE(got);
        EXPECT_EQ(joinWords(*got).view(), expect.get<std::string>());
      }
    } else if (fn == "derive_bip39") {
      auto got = deriveBIP39Mnemonic(settings, args["secret"].get<std::string>(),
                                     args["passphrase"].get<std::string>(), args["n"]);
      // The error message is streamed only on failure, so got.error() is never called on a
      // success.
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(got->view(), expect.get<std::string>());
    } else if (fn == "validate_secret") {
      auto err = validateSecret(args["secret"].get<std::string>());
      // A null expectation means the secret must be accepted.
      if (expect.is_null()) {
        EXPECT_FALSE(err);
      } else {
        ASSERT_TRUE(err);
        EXPECT_EQ(err->message(), errorOf(expect));
      }
    } else if (fn == "verify_bip39_checksum") {
      // The views point into words, which stays alive for the whole call to verifyBIP39Checksum.
      std::vector<std::string> words = args["words"];
      std::vector<std::string_view> views(words.begin(), words.end());
      EXPECT_EQ(verifyBIP39Checksum(views), expect.get<bool>());
    } else {
      // An unknown kind fails the test but the loop goes on, and the case is still counted.
      ADD_FAILURE() << "unknown vector kind " << fn;
    }
    ++checked;
  }
  // Catches a vectors file with no cases, or a wrong key, where the loop would pass without
  // checking anything.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace zeran
