#include <gtest/gtest.h>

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

TEST(PageValues, CharacterSetAndCities) {
  EXPECT_EQ(kAllowedChars.size(), 68u);
  std::size_t cities = 1;
  for (std::size_t pos = 0; (pos = kTimezones.find(", ", pos)) != std::string_view::npos; ++pos) {
    ++cities;
  }
  EXPECT_EQ(cities, 36u);
}

}  // namespace
}  // namespace zeran
