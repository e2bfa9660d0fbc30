#include "console/output.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/format.hpp"

namespace zeran {
namespace {

TEST(StripANSI, Sequences) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain text ✅", "plain text ✅"},
      {"\033[38;5;196mHi\033[0m", "Hi"},
      {"a\033[?1049lb", "ab"},
      {"x\033[12;34", "x"},  // unfinished sequence runs to the end
      {"\033\033[0mz", "z"},
      {"\r\033[K", "\r"},
      {"a\xffz", "a\xef\xbf\xbdz"},  // invalid UTF-8 becomes U+FFFD
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(in)));
    EXPECT_EQ(stripANSI(in), want);
  }
}

TEST(DetectColor, TerminalAndTerm) {
  EXPECT_TRUE(detectColor(true, "xterm-256color"));
  EXPECT_FALSE(detectColor(false, "xterm-256color"));
  EXPECT_FALSE(detectColor(true, nullptr));
  EXPECT_FALSE(detectColor(true, ""));
  EXPECT_FALSE(detectColor(true, "dumb"));
  EXPECT_TRUE(detectColor(true, "Dumb"));
}

TEST(DetectColor, NoColorWhenSetAndNotEmpty) {
  EXPECT_FALSE(detectColor(true, "xterm-256color", "1"));
  EXPECT_FALSE(detectColor(true, "xterm-256color", "0"));  // any value counts
  EXPECT_TRUE(detectColor(true, "xterm-256color", ""));
  EXPECT_TRUE(detectColorForbidden("1"));
  EXPECT_FALSE(detectColorForbidden(""));
  EXPECT_FALSE(detectColorForbidden(nullptr));
}

TEST(AppendPadded, CountsCharactersNotBytes) {
  const struct {
    std::string_view text;
    std::string_view want;
  } cases[] = {
      {"abc", "abc            "},
      {"███████████████", "███████████████"},
      {"é", "é              "},
      {"abcdefghijklmnopq", "abcdefghijklmnopq"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendPadded(out, c.text, 15);
    EXPECT_EQ(out, c.want);
  }
}

}  // namespace
}  // namespace zeran
