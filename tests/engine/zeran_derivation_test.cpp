// Full zeran derivations (Argon2id over 256 MiB): the independent known
// answers, and normalisation through the whole path. Kept few on purpose.
#include <gtest/gtest.h>

#include "engine/settings.hpp"
#include "engine/wordlist.hpp"
#include "engine/zeran_scheme.hpp"
#include "test_support.hpp"

namespace zeran {
namespace {

TEST(ZeranDerivation, IndependentKnownAnswers) {
  ASSERT_FALSE(loadWordlist());
  const auto vectors = test::loadVectors("known-answers.json");
  int checked = 0;
  for (const auto& c : vectors["cases"]) {
    if (c["fn"] != "derive_zeran" || !c["expect"].is_string()) continue;
    ++checked;
    const auto& args = c["args"];
    SCOPED_TRACE(args.dump());
    const DerivationSettings settings{
        .derivationSalt = args.value("derivation_salt", std::string(kDefaultDerivationSalt))};
    auto got = deriveZERANMnemonic(settings, args["secret"].get<std::string>(),
                                   args["passphrase"].get<std::string>(), args["n"], args["r"]);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->view(), c["expect"].get<std::string>());
  }
  // A renamed field or a moved file must not pass by checking nothing.
  EXPECT_GE(checked, 4);
}

TEST(ZeranDerivation, FullWidthSecretGivesTheAsciiPhrase) {
  // "correct horse battery staple" with full-width letters: NFKD folds them.
  auto got = deriveZERANMnemonic(
      {},
      "\uff43\uff4f\uff52\uff52\uff45\uff43\uff54 \uff48\uff4f\uff52\uff53\uff45 "
      "\uff42\uff41\uff54\uff54\uff45\uff52\uff59 \uff53\uff54\uff41\uff50\uff4c\uff45",
      "", 27, 0);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(
      got->view(),
      "spike sketch maid guard ski poverty quarter charge blast goose math endless cat escape "
      "glance video good language final great design alarm exchange truck sister explain say");
}

}  // namespace
}  // namespace zeran
