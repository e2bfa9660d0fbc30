#include "terminal/display.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "console/first_fit.hpp"
#include "console/format.hpp"
#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "engine/unicode.hpp"
#include "engine/zeran_scheme.hpp"
#include "terminal/input.hpp"
#include "terminal/screen.hpp"
#include "terminal/session.hpp"
#include "terminal/terminal_state.hpp"

namespace zeran {

std::chrono::milliseconds displayTick{1000};

namespace {

constexpr std::size_t kBatchSize = 3;
constexpr int kIdleSeconds = 18;

constexpr std::string_view kShownCell = "███████████████";
constexpr std::string_view kHiddenCell = "░░░░░░░░░░░░░░░";

WordViews splitWords(std::string_view phrase) {
  WordViews words;
  std::size_t pos = 0;
  while (pos < phrase.size()) {
    std::size_t length = 0;
    while (pos < phrase.size() && isUnicodeWhiteSpace(decodeUtf8(phrase, pos, length))) {
      pos += length;
    }
    const std::size_t start = pos;
    while (pos < phrase.size() && !isUnicodeWhiteSpace(decodeUtf8(phrase, pos, length))) {
      pos += length;
    }
    if (pos > start) words.push_back(phrase.substr(start, pos - start));
  }
  return words;
}

constexpr std::size_t kCellTextColumns = 15;
constexpr std::size_t kClearedColumns = 70;

using OptionalSize = std::optional<ScreenSize>;

// One batch on the screen: drawn when it starts, and again whenever the
// terminal changes size while it waits.
struct BatchView {
  const WordViews& words;
  std::size_t batch;
  std::size_t batches;
  std::string_view mode;
  bool last() const { return batch + 1 == batches; }
  std::size_t begin() const { return batch * kBatchSize; }
  std::size_t end() const { return std::min(begin() + kBatchSize, words.size()); }
};

// Three cells per grid row, or on a narrow screen as many as fit (at least
// one); a row's last space may then be left out.
std::size_t cellsPerRow(const WordViews& words, LayoutWidth width) {
  if (!width) return kBatchSize;
  std::size_t widest = kCellTextColumns;
  for (std::string_view word : words) widest = std::max(widest, textColumns(word));
  const std::size_t cell = 5 + widest + 1;  // "%3d. ", the text, a space
  return std::clamp<std::size_t>((*width + 1) / cell, 1, kBatchSize);
}

void appendCell(SecretText& text, std::size_t index, std::string_view cell,
                std::string_view color) {
  std::string number = formatText("%3zu.", index + 1);
  if (colorEnabled) {
    text.append(colorYellow);
    text.append(number);
    text.append(colorReset);
    text.append(" ");
    text.append(color);
    appendPadded(text, cell, kCellTextColumns);
    text.append(colorReset);
    text.append(" ");
  } else {
    text.append(number);
    text.append(" ");
    appendPadded(text, cell, kCellTextColumns);
    text.append(" ");
  }
}

// The grid rows of the words from `begin` up to `end`, the first row starting
// at `begin`. Words of batches already seen show as green blocks, the
// current batch's words in clear, words still to come as grey shade.
void appendGridRows(SecretText& text, const BatchView& view, std::size_t begin, std::size_t end,
                    LayoutWidth width) {
  const std::size_t perRow = cellsPerRow(view.words, width);
  for (std::size_t i = begin; i < end; ++i) {
    if (i < view.begin()) {
      appendCell(text, i, kShownCell, colorGreen);
    } else if (i < view.end()) {
      appendCell(text, i, view.words[i], colorWhite);
    } else {
      appendCell(text, i, kHiddenCell, colorGray);
    }
    if ((i + 1 - begin) % perRow == 0 || i + 1 == end) {
      if (width) text.truncate(text.size() - 1);
      text.append("\n");
    }
  }
}

// On a screen too short for the whole grid, the masked words before and
// after the current batch fold into one line each that names their numbers.
std::string foldedWords(std::size_t begin, std::size_t end, bool seen, LayoutWidth width) {
  std::string text = seen ? "  ███ " : "  ░░░ ";
  text += end - begin == 1 ? formatText("word %zu", begin + 1)
                           : formatText("words %zu-%zu", begin + 1, end);
  text += seen ? " (shown)" : " (not shown yet)";
  return fitLines(inColor(text, seen ? colorGreen : colorGray), width) + "\n";
}

// The spacing of the batch screen that a short screen does without, in the
// order in which it is given up.
enum Spacing : std::size_t {
  kGapAboveTitle = 1,
  kGapAfterWords,
  kGapBeforePrompt,
  kRuleAfterTitle,
  kRuleBeforePrompt,
  kSpacingParts = kRuleBeforePrompt,
};

// The forms of the batch screen, fullest first: the whole grid, then the
// folded grid with every spacing part, then with one part fewer each time.
constexpr std::size_t kBatchForms = kSpacingParts + 2;

// The batch screen down to the prompt's line. Form 0, the whole grid with all
// spacing, is the screen as it has always been; form 1 keeps only the current
// batch's rows, and each later form leaves out one spacing part more.
SecretText batchScreen(const BatchView& view, LayoutWidth width, std::size_t form) {
  const bool folded = form > 0;
  const auto keep = [form](Spacing part) { return part >= form; };
  const std::string rule = inColor(ruleLine("═", kSectionRuleLength, width), colorPurple) + "\n";
  SecretText text;  // holds words of the phrase: wiped when dropped
  if (keep(kGapAboveTitle)) text.append("\n");
  text.append(fitLines(inColor(formatText("🔐 YOUR MNEMONIC (%zu WORDS) [Mode: %s] - Batch %zu/%zu",
                                          view.words.size(), std::string(view.mode).c_str(),
                                          view.batch + 1, view.batches),
                               colorCyan),
                       width));
  text.append("\n");
  if (keep(kRuleAfterTitle)) text.append(rule);
  if (folded) {
    if (view.begin() > 0) text.append(foldedWords(0, view.begin(), true, width));
    appendGridRows(text, view, view.begin(), view.end(), width);
    if (view.end() < view.words.size()) {
      text.append(foldedWords(view.end(), view.words.size(), false, width));
    }
  } else {
    appendGridRows(text, view, 0, view.words.size(), width);
  }
  if (keep(kGapAfterWords)) text.append("\n");
  if (keep(kRuleBeforePrompt)) text.append(rule);
  if (keep(kGapBeforePrompt)) text.append("\n");
  const std::string prompt =
      view.last() ? std::string("⚠️  Final batch - Press ENTER to clear and exit")
                  : formatText("👉 Press ENTER for next %zu words", kBatchSize);
  text.append(fitLines(inColor(prompt, colorYellow), width));
  text.append("\n");
  return text;
}

// The whole grid when the screen has room for it and the countdown's row
// below; otherwise the folded grid, with as much spacing as fits. When even
// the barest form does not fit, it is shown all the same: the title goes
// first, off the top, and the batch's words and the prompt stay.
void drawBatch(const BatchView& view, OptionalSize size) {
  const LayoutWidth width = layoutWidthOf(size);
  const SecretText screen = firstThatFits(
      kBatchForms, [&](std::size_t form) { return batchScreen(view, width, form); },
      [&](const SecretText& form) {
        return !size || rowsTaken(form.view(), size->columns) + 1 <= size->lines;
      });
  clearScreen();
  writeRaw(screen.view());
}

// Rewritten in place every second, the countdown must stay on one row: on a
// narrow screen it gives up its margins and then its words, one step at a
// time, keeping one space to erase a digit when the number gets shorter.
std::string countdownLine(bool last, int seconds, LayoutWidth width) {
  const std::string wide =
      last ? formatText(
                 "\r   \033[38;5;226m⏱  Auto-exit in %d seconds... (Enter to exit now)\033[0m   ",
                 seconds)
           : formatText("\r   \033[38;5;226m⏱  Auto-exit in %d seconds if idle...\033[0m   ",
                        seconds);
  const std::string words = formatText("⏱  Auto-exit in %d seconds", seconds);
  const auto bare = [](const std::string& text) { return "\r\033[38;5;226m" + text + "\033[0m "; };
  return firstThatFits(width, {wide, bare(words + (last ? "..." : " if idle...")),
                               bare(words + "..."), bare(formatText("⏱  %d", seconds))});
}

// Waits for Enter (or the end of input) or for the idle time-out, showing the
// countdown once a second; true on input. One loop plays the parts of the
// input reader, the countdown and the one-shot timer: the countdown line is
// written at each tick, and the timer fires one tick after "1" is shown.
// The terminal's size is asked at every tick: a resized screen (a phone's
// keyboard coming up) gets the batch drawn again for its new size.
bool waitForEnter(const BatchView& view, OptionalSize& size) {
  // Shown by the input side: the cursor and its prompt.
  if (colorEnabled) writeString("\033[?25h");
  writeRaw("> ");
  const auto start = std::chrono::steady_clock::now();
  int seconds = kIdleSeconds;
  for (int tick = 1;; ++tick) {
    if (const OptionalSize now = screenSize(); now != size) {
      size = now;
      drawBatch(view, size);
      writeRaw("> ");
    }
    // Written directly, so the countdown keeps its colour even when the
    // terminal gets none, unless the user asked for no colour at all.
    const std::string line = countdownLine(view.last(), seconds, layoutWidthOf(size));
    writeRaw(colorForbidden ? stripANSI(line) : line);
    if (waitForInputLine(start + tick * displayTick)) {
      discardInputLine();
      return true;
    }
    if (--seconds <= 0) return false;
  }
}

// Spaces over the prompt's row, as far as a rule would reach.
void clearPromptLine(LayoutWidth width) {
  std::string line = "\r";
  line.append(ruleLine(" ", kClearedColumns, width)).append("\r\n");
  writeRaw(line);
}

// After an idle time-out, on the restored screen: the words that were never
// shown, so that nobody takes the part they saw for the whole phrase.
void reportWordsNotShown(const BatchView& view, LayoutWidth width) {
  const std::size_t first = view.end() + 1;
  const std::size_t count = view.words.size();
  const std::string words = first == count ? formatText("word %zu was", first)
                                           : formatText("words %zu-%zu were", first, count);
  // Two lines, each within 80 columns, so that a wide terminal need not
  // break a word either.
  printFitted(formatText("⏱  The display timed out after batch %zu of %zu: %s not shown.\n"
                         "   Run the command again to see them.\n",
                         view.batch + 1, view.batches, words.c_str()),
              colorYellow, width);
}

}  // namespace

void displayMnemonicInteractive(std::string_view phrase) {
  const WordViews words = splitWords(phrase);
  const std::size_t batches = (words.size() + kBatchSize - 1) / kBatchSize;
  const std::string mode = toUpperUnicode(currentMode);
  // Keys typed while a batch waits would land on the countdown's row.
  const QuietInput quiet;

  altScreenActive = true;
  if (altScreenSupported) writeString("\033[?1049h");
  clearScreen();
  if (colorEnabled) writeString("\033[?25l");

  for (std::size_t batch = 0; batch < batches; ++batch) {
    const BatchView view{words, batch, batches, mode};
    OptionalSize size = screenSize();
    drawBatch(view, size);
    const bool entered = waitForEnter(view, size);
    clearPromptLine(layoutWidthOf(size));
    if (!entered) {
      writeRaw("\n⏱  Auto-exit for security\n");
      if (!view.last()) {
        cleanupScreen();
        altScreenActive = false;
        reportWordsNotShown(view, layoutWidth());
        return;
      }
    }
    if (colorEnabled) writeString("\033[?25l");  // the input side showed it
  }

  cleanupScreen();
  altScreenActive = false;
}

}  // namespace zeran
