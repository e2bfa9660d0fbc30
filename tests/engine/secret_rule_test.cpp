/*
 * Checks validateSecret's two rejection rules and their exact messages through a table of named
 * cases. The cases show length counted in bytes: three two-byte letters (6 bytes) are too short,
 * while four (8 bytes) pass. Only all-ASCII-digit secrets are refused as numbers; full-width or
 * Arabic-Indic digits, an invalid byte or a space make the secret acceptable.
 */
#include "engine/secret_rule.hpp"

#include <gtest/gtest.h>

namespace zeran {
namespace {

TEST(ValidateSecret, Rules) {
  const char* kTooShort = "secret must be at least 8 characters";
  const char* kDigitsOnly = "secret cannot be numbers only - please include letters or symbols";
  struct Case {
    const char* name;
    std::string secret;
    const char* want;  // nullptr: accepted
  };
  const Case cases[] = {
      {"empty", "", kTooShort},
      {"seven ASCII characters", "abcdefg", kTooShort},
      {"three two-byte letters (6 bytes)", "\u00e9\u00e9\u00e9", kTooShort},
      {"four two-byte letters (8 bytes)", "\u00e9\u00e9\u00e9\u00e9", nullptr},
      {"eight ASCII digits", "12345678", kDigitsOnly},
      {"twenty ASCII digits", "12345678901234567890", kDigitsOnly},
      {"digits and a letter", "12345678a", nullptr},
      {"digits and a space", "12345678 ", nullptr},
      {"digits and a symbol", "1234567!", nullptr},
      {"three full-width digits (9 bytes)", "\uff11\uff12\uff13", nullptr},
      {"eight full-width digits", "\uff11\uff12\uff13\uff14\uff15\uff16\uff17\uff18", nullptr},
      {"Arabic-Indic digits", "\u0661\u0662\u0663\u0664", nullptr},
      {"digits and an invalid byte", "1234567\xff", nullptr},
      {"plain phrase", "correct horse battery staple", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto err = validateSecret(c.secret);
    if (c.want) {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->message(), c.want);
      // A rejection is a plain error that wraps no underlying cause.
      EXPECT_EQ(err->cause(), nullptr);
    } else {
      EXPECT_FALSE(err) << err->message();
    }
  }
}

}  // namespace
}  // namespace zeran
