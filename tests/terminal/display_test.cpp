// The batched display with colour off (standard output is not a terminal
// under the test runner) and standard input at its end, so that every batch
// passes at once.
#include "terminal/display.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/output.hpp"
#include "terminal/session.hpp"

namespace zeran {
namespace {

// Runs the display with standard output captured as the other tests capture
// it and standard input from /dev/null; returns what it wrote.
std::string displayed(std::string_view phrase, Mode mode = kModeZeran) {
  const int savedIn = dup(STDIN_FILENO);
  const int devNull = open("/dev/null", O_RDONLY);
  dup2(devNull, STDIN_FILENO);
  testing::internal::CaptureStdout();
  displayMnemonicInteractive(phrase, mode);
  std::string out = testing::internal::GetCapturedStdout();
  dup2(savedIn, STDIN_FILENO);
  close(savedIn);
  close(devNull);
  return out;
}

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
    ++count;
  }
  return count;
}

class DisplayTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(colorEnabled) << "run with standard output not a terminal"; }
};

TEST_F(DisplayTest, EmptyPhraseShowsNoBatch) {
  EXPECT_EQ(displayed(""), std::string(100, '\n') + "✅ Screen cleared - memory zeroed\n");
  EXPECT_FALSE(altScreenActive.load());
}

TEST_F(DisplayTest, TenWordsMakeFourBatches) {
  std::string out = displayed("alpha bravo charlie delta echo foxtrot golf hotel india juliet");
  // Two clearings of 50 lines before the first batch.
  EXPECT_EQ(
      out.find(std::string(101, '\n') + "🔐 YOUR MNEMONIC (10 WORDS) [Mode: ZERAN] - Batch 1/4"),
      0u);
  for (int b = 1; b <= 4; ++b) {
    EXPECT_EQ(occurrences(out, "- Batch " + std::to_string(b) + "/4\n"), 1u) << b;
  }
  EXPECT_EQ(occurrences(out, "👉 Press ENTER for next 3 words\n"), 3u);
  EXPECT_EQ(occurrences(out, "⚠️  Final batch - Press ENTER to clear and exit\n"), 1u);
  // Batch 4: three rows of blocks, then a row with a single cell.
  std::string last = out.substr(out.find("Batch 4/4"));
  std::string blocks = "███████████████";
  EXPECT_NE(last.find("  7. " + blocks + "   8. " + blocks + "   9. " + blocks + " \n" +
                      " 10. juliet          \n"),
            std::string::npos);
  // Batch 2: words 4 to 6 between blocks and shade.
  std::string second =
      out.substr(out.find("Batch 2/4"), out.find("Batch 3/4") - out.find("Batch 2/4"));
  EXPECT_NE(second.find("  4. delta             5. echo              6. foxtrot         \n"),
            std::string::npos);
  EXPECT_NE(second.find(" 10. ░░░░░░░░░░░░░░░ \n"), std::string::npos);
  // No sequences but the countdown's colour.
  EXPECT_EQ(occurrences(out, "\033"),
            2 * occurrences(out, "\033[38;5;226m⏱  Auto-exit in 18 seconds"));
  EXPECT_TRUE(out.ends_with("✅ Screen cleared - memory zeroed\n"));
}

TEST_F(DisplayTest, LongWordWidensItsRowAndModeIsNamed) {
  std::string out = displayed("  supercalifragilistic\tshort  ", kModeBip39);
  EXPECT_NE(out.find("YOUR MNEMONIC (2 WORDS) [Mode: BIP39] - Batch 1/1"), std::string::npos);
  EXPECT_NE(out.find("  1. supercalifragilistic   2. short           \n"), std::string::npos);
}

}  // namespace
}  // namespace zeran
