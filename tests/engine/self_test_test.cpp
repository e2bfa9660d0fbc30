#include "engine/self_test.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/settings.hpp"
#include "tests/support/scoped_salt.hpp"

namespace zeran {
namespace {

TEST(SelfTest, PassesOnThisBuildAndNamesAForcedFailure) {
  auto passed = runSelfTest();
  EXPECT_FALSE(passed) << passed->message();
  for (const char* check : {"SHA-256", "HKDF-SHA256", "PBKDF2-HMAC-SHA512", "Argon2id", "NFKD",
                            "word list", "zeran derivation", "bip39 derivation"}) {
    SCOPED_TRACE(check);
    auto failed = runSelfTest(check);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message(), check);
  }
}

// A custom salt changes the user's phrases, not the build's known answers;
// it is back in place afterwards.
TEST(SelfTest, PassesWithACustomSaltAndKeepsIt) {
  const test::ScopedSalt salt("MY-CUSTOM-SALT-2024");
  auto passed = runSelfTest();
  EXPECT_FALSE(passed) << passed->message();
  EXPECT_EQ(derivationSalt, "MY-CUSTOM-SALT-2024");
}

}  // namespace
}  // namespace zeran
