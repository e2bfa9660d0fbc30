#include "engine/self_test.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace zeran
