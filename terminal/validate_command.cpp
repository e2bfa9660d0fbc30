#include "terminal/validate_command.hpp"

#include <unistd.h>

#include <string>

#include "console/first_fit.hpp"
#include "console/format.hpp"
#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "terminal/checks/word_distribution.hpp"

namespace zeran {

namespace {

// A line rewritten in place ("\r" and the new text), erased before anything
// else is written, so that it never stays on the screen.
class LiveLine {
 public:
  void show(std::string_view text) {
    std::string line = "\r";
    line.append(text);
    writeRaw(line);
    columns_ = textColumns(text);
  }

  void erase() {
    if (columns_ == 0) return;
    if (colorEnabled) {
      writeRaw("\r\033[K");
    } else {
      std::string blank = "\r";
      blank.append(columns_, ' ').append("\r");
      writeRaw(blank);
    }
    columns_ = 0;
  }

 private:
  std::size_t columns_ = 0;  // 0: nothing shown
};

// One row, never full (a column is kept free): a screen too narrow for the
// words gets the figures.
std::string progressText(int derived, LayoutWidth width) {
  const LayoutWidth room = width ? LayoutWidth(*width - 1) : std::nullopt;
  return firstThatFits(
      room, {formatText("   Deriving test phrases: %d/%d", derived, kDistinctTestSecrets),
             formatText("%d/%d", derived, kDistinctTestSecrets)});
}

}  // namespace

int validateWordDistribution(const TestPhraseDeriver& derive) {
  // Deriving the test phrases is the long part of the run: a terminal shows
  // how far it got. A pipe or a file gets exactly the report.
  const bool showProgress = isatty(STDOUT_FILENO) == 1;
  LiveLine progress;
  int derived = 0;
  // The line is drawn anew for each phrase, for the screen as it is then.
  auto counted = [&](std::string_view secret) {
    if (showProgress) progress.show(progressText(derived, layoutWidth()));
    Result<SecretText> phrase = derive(secret);
    ++derived;
    return phrase;
  };
  const LayoutWidth width = layoutWidth();
  runWordDistributionValidation(
      counted,
      [&](std::string_view text, std::string_view color) {
        progress.erase();
        printFitted(text, color, width);
      },
      width);
  return 0;
}

}  // namespace zeran
