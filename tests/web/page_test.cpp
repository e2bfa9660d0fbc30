#include <gtest/gtest.h>

#include <set>
#include <string>

#include "web/access_token.hpp"
#include "web/handlers.hpp"

namespace zeran {
namespace {

TEST(FillPage, ReplacesEveryOccurrence) {
  accessToken = std::string(64, 'c');
  const std::string page = fillPage(
      "{{TOKEN}}|{{VERSION}}|{{ALLOWED_CHARS}}|{{TIMEZONES}}|{{TOKEN}}{{VERSION}}{{TIMEZONES}}");
  EXPECT_EQ(page.find("{{"), std::string::npos);
  EXPECT_EQ(page, accessToken + "|1.4.9|" + std::string(kAllowedChars) + "|" +
                      std::string(kTimezones) + "|" + accessToken + "1.4.9" +
                      std::string(kTimezones));
}

// Both values are filled into double-quoted script strings of the page, and
// the batch passwords draw from the character set uniformly: no character may
// end the string or the script, and none may count twice.
TEST(PageValues, SafeInAScriptStringAndUnrepeated) {
  for (std::string_view value : {kAllowedChars, kTimezones}) {
    for (char c : value) {
      SCOPED_TRACE(c);
      EXPECT_TRUE(c >= 0x20 && c < 0x7f);
      EXPECT_EQ(std::string_view("\"\\<>").find(c), std::string_view::npos);
    }
  }
  const std::set<char> distinct(kAllowedChars.begin(), kAllowedChars.end());
  EXPECT_EQ(distinct.size(), kAllowedChars.size());
}

}  // namespace
}  // namespace zeran
