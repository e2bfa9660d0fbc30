#include <gtest/gtest.h>

#include "terminal/phrase_commands.hpp"

namespace zeran {
namespace {

TEST(ParseWordCountAnswer, LeadingNumber) {
  const struct {
    const char* answer;
    std::optional<std::int32_t> want;
  } cases[] = {
      {"36", 36},
      {"36 words please", 36},
      {"+18", 18},
      {"-9", -9},
      {"010", 10},  // decimal, not octal
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(parseWordCountAnswer(c.answer), c.want);
  }
}

}  // namespace
}  // namespace zeran
