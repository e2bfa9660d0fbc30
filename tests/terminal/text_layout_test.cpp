// Laying text out for a narrow terminal: what fits stays byte for byte, what
// does not is broken at spaces, widths are counted in terminal columns, and of
// a text's shorter forms the fullest that fits is shown.
#include "console/text_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/first_fit.hpp"

namespace zeran {
namespace {

TEST(TextColumnsTest, CountsTerminalColumns) {
  struct Case {
    std::string_view text;
    std::size_t columns;
  };
  const Case cases[] = {
      {"plain", 5},
      {"🔐 YOUR", 7},                  // an emoji takes two columns
      {"⚠️  Final", 9},           // a sign with U+FE0F takes two
      {"═══", 3},                     // box drawing takes one
      {"███░░", 5},                   // block elements take one
      {"\033[38;5;46mgo\033[0m", 2},  // colours take none
      {"e\xcc\x81", 1},               // a combining accent takes none
      {"字", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(textColumns(c.text), c.columns) << c.text;
}

TEST(RuleLineTest, IsCutToTheScreen) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "═";
  EXPECT_EQ(ruleLine("═", 60, std::nullopt), sixty);
  EXPECT_EQ(ruleLine("═", 60, 60), sixty);
  EXPECT_EQ(ruleLine("═", 60, 42), sixty.substr(0, 42 * std::string_view("═").size()));
}

TEST(FitLinesTest, BreaksOnlyWhatDoesNotFit) {
  struct Case {
    const char* what;
    std::string_view text;
    LayoutWidth width;
    std::string_view fitted;
  };
  const Case cases[] = {
      {"no width: unchanged", "a very long line that would not fit  ", std::nullopt,
       "a very long line that would not fit  "},
      {"a line that fits keeps its spaces", "fits here  \nand here", 11, "fits here  \nand here"},
      {"broken at spaces, the spaces dropped", "one two three four", 9, "one two\nthree\nfour"},
      {"indent kept", "   Progress of the run", 12, "   Progress\n   of the\n   run"},
      {"bullet: text lines up", "   • Close terminal after use", 16,
       "   • Close\n     terminal\n     after use"},
      {"emoji and two spaces: text lines up", "⚠️  Final batch - Press ENTER", 16,
       "⚠️  Final batch\n    - Press\n    ENTER"},
      {"a word wider than the screen is cut", "(9,18,27,36,45)", 6, "(9,18,\n27,36,\n45)"},
      {"trailing prompt space kept when it fits", "Length (default 27): ", 15,
       "Length (default\n27): "},
      {"trailing space dropped at the edge", "Length: ", 7, "Length:"},
      {"colours stay in place and take no room", "\033[38;5;226mone two\033[0m three", 8,
       "\033[38;5;226mone two\033[0m\nthree"},
  };
  for (const Case& c : cases) EXPECT_EQ(fitLines(c.text, c.width), c.fitted) << c.what;
}

TEST(RowsTakenTest, CountsWrappedRowsOfTheScreen) {
  struct Case {
    std::string_view text;
    std::size_t rows;
  };
  const Case cases[] = {
      {"", 0},
      {"\n", 1},          // an empty line
      {"one\ntwo\n", 2},  // the final newline starts no row
      {"one\ntwo", 2},
      {"1234567890", 1},                          // exactly the width
      {"12345678901", 2},                         // one column over
      {"\n\033[38;5;46m1234567890\033[0m\n", 2},  // colours take no room
      {"🔐🔐🔐🔐🔐🔐", 2},                              // twelve columns of emoji
  };
  for (const Case& c : cases) EXPECT_EQ(rowsTaken(c.text, 10), c.rows) << c.text;
}

TEST(LinkLineTest, TheLinkIsNeverBroken) {
  const std::string_view link = "http://127.0.0.1:9990/?token=0123456789abcdef";
  const std::string listed = "      • " + std::string(link) + "\n";
  EXPECT_EQ(linkLine("      • ", link, std::nullopt), listed);
  EXPECT_EQ(linkLine("      • ", link, textColumns(listed)), listed);  // just fits
  EXPECT_EQ(linkLine("      • ", link, textColumns(listed) - 1), "\n" + std::string(link) + "\n");
  EXPECT_EQ(linkLine("      • ", link, 20), "\n" + std::string(link) + "\n");
}

TEST(LayoutWidthTest, NarrowFromTwentyToSeventyNineColumns) {
  EXPECT_EQ(layoutWidthFor(40), LayoutWidth(40));
  EXPECT_EQ(layoutWidthFor(79), LayoutWidth(79));
  EXPECT_EQ(layoutWidthFor(80), std::nullopt);
  EXPECT_EQ(layoutWidthFor(0), std::nullopt);  // no size reported: 80
  EXPECT_EQ(layoutWidthFor(20), LayoutWidth(20));
  EXPECT_EQ(layoutWidthFor(19), std::nullopt);  // too narrow to help
}

TEST(FirstThatFitsTest, TheFullestFormThatFitsOrTheBarest) {
  struct Case {
    const char* what;
    LayoutWidth width;
    std::string_view chosen;
  };
  // Nine, five and two columns: the colour takes none.
  const Case cases[] = {
      {"no width: the first, unmeasured", std::nullopt, "full form"},
      {"room for the first", 30, "full form"},
      {"exactly as wide as the first", 9, "full form"},
      {"one column short", 8, "\033[38;5;46mshort\033[0m"},
      {"colours take no room", 5, "\033[38;5;46mshort\033[0m"},
      {"only the barest fits", 4, "<>"},
      {"none fits: the barest all the same", 1, "<>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstThatFits(c.width, {"full form", "\033[38;5;46mshort\033[0m", "<>"}), c.chosen)
        << c.what;
  }
}

TEST(FirstThatFitsTest, MakesNoFormAfterTheOneThatFits) {
  struct Case {
    int firstFitting;  // -1: none
    int chosen;
    std::vector<int> made;
  };
  const Case cases[] = {{0, 0, {0}}, {2, 2, {0, 1, 2}}, {-1, 3, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    std::vector<int> made;
    const int chosen = firstThatFits(
        4,
        [&](std::size_t form) {
          made.push_back(static_cast<int>(form));
          return static_cast<int>(form);
        },
        [&](int form) { return c.firstFitting >= 0 && form >= c.firstFitting; });
    EXPECT_EQ(chosen, c.chosen) << c.firstFitting;
    EXPECT_EQ(made, c.made) << c.firstFitting;
  }
}

}  // namespace
}  // namespace zeran
