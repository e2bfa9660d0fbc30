#include "terminal/display.hpp"

#include <algorithm>
#include <string>

#include "console/format.hpp"
#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "engine/unicode.hpp"
#include "engine/zeran_scheme.hpp"
#include "terminal/input.hpp"
#include "terminal/screen.hpp"
#include "terminal/session.hpp"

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

// One batch on the screen: drawn when it starts, and again whenever the
// terminal changes width while it waits.
struct BatchView {
  const WordViews& words;
  std::size_t batch;
  std::size_t batches;
  std::string_view mode;
  bool last() const { return batch + 1 == batches; }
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

// The grid shows every word's place at once: batches already seen as green
// blocks, the current batch's words, batches still to come as grey shade.
void printGrid(const WordViews& words, std::size_t batch, LayoutWidth width) {
  const std::size_t count = words.size();
  const std::size_t perRow = cellsPerRow(words, width);
  SecretText text;  // holds words of the phrase: wiped when dropped
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view cell;
    std::string_view color;
    if (i < batch * kBatchSize) {
      cell = kShownCell;
      color = colorGreen;
    } else if (i < (batch + 1) * kBatchSize) {
      cell = words[i];
      color = colorWhite;
    } else {
      cell = kHiddenCell;
      color = colorGray;
    }
    std::string number = formatText("%3zu.", i + 1);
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
    if ((i + 1) % perRow == 0 || i + 1 == count) {
      if (width) text.truncate(text.size() - 1);
      text.append("\n");
    }
  }
  writeRaw(text.view());
}

void drawBatch(const BatchView& view, LayoutWidth width) {
  const std::string rule = ruleLine("═", kSectionRuleLength, width);
  clearScreen();
  writeRaw("\n");
  printFitted(
      formatText("🔐 YOUR MNEMONIC (%zu WORDS) [Mode: %s] - Batch %zu/%zu", view.words.size(),
                 std::string(view.mode).c_str(), view.batch + 1, view.batches),
      colorCyan, width);
  writeRaw("\n");
  printColored(rule, colorPurple);
  writeRaw("\n");
  printGrid(view.words, view.batch, width);
  writeRaw("\n");
  printColored(rule, colorPurple);
  writeRaw("\n");
  writeRaw("\n");
  if (!view.last()) {
    printFitted(formatText("👉 Press ENTER for next %zu words", kBatchSize), colorYellow, width);
  } else {
    printFitted("⚠️  Final batch - Press ENTER to clear and exit", colorYellow, width);
  }
  writeRaw("\n");
}

// Rewritten in place every second, the countdown must stay on one row: on a
// narrow screen it gives up its margins and then its words, one step at a
// time, keeping one space to erase a digit when the number gets shorter.
std::string countdownLine(bool last, int seconds, LayoutWidth width) {
  std::string wide =
      last ? formatText(
                 "\r   \033[38;5;226m⏱  Auto-exit in %d seconds... (Enter to exit now)\033[0m   ",
                 seconds)
           : formatText("\r   \033[38;5;226m⏱  Auto-exit in %d seconds if idle...\033[0m   ",
                        seconds);
  if (!width || textColumns(wide) <= *width) return wide;
  const std::string words = formatText("⏱  Auto-exit in %d seconds", seconds);
  const std::string shorter[] = {words + (last ? "..." : " if idle..."), words + "...",
                                 formatText("⏱  %d", seconds)};
  std::string line;
  for (const std::string& text : shorter) {
    line = "\r\033[38;5;226m" + text + "\033[0m ";
    if (textColumns(line) <= *width) break;
  }
  return line;
}

// Waits for Enter (or the end of input) or for the idle time-out, showing the
// countdown once a second; true on input. One loop plays the parts of the
// input reader, the countdown and the one-shot timer: the countdown line is
// written at each tick, and the timer fires one tick after "1" is shown.
// The terminal's width is asked at every tick: a resized screen gets the
// batch drawn again for its new width.
bool waitForEnter(const BatchView& view, LayoutWidth& width) {
  // Shown by the input side: the cursor and its prompt.
  if (colorEnabled) writeString("\033[?25h");
  writeRaw("> ");
  const auto start = std::chrono::steady_clock::now();
  int seconds = kIdleSeconds;
  for (int tick = 1;; ++tick) {
    if (const LayoutWidth now = layoutWidth(); now != width) {
      width = now;
      drawBatch(view, width);
      writeRaw("> ");
    }
    // Written directly, so the countdown keeps its colour even when colour is off.
    writeRaw(countdownLine(view.last(), seconds, width));
    if (waitForInputLine(start + tick * displayTick)) {
      discardInputLine();
      return true;
    }
    if (--seconds <= 0) return false;
  }
}

void clearPromptLine(LayoutWidth width) {
  const std::size_t columns = width ? std::min(*width, kClearedColumns) : kClearedColumns;
  std::string line = "\r";
  line.append(columns, ' ').append("\r\n");
  writeRaw(line);
}

}  // namespace

void displayMnemonicInteractive(std::string_view phrase) {
  const WordViews words = splitWords(phrase);
  const std::size_t batches = (words.size() + kBatchSize - 1) / kBatchSize;
  const std::string mode = toUpperUnicode(currentMode);

  altScreenActive = true;
  if (altScreenSupported) writeString("\033[?1049h");
  clearScreen();
  if (colorEnabled) writeString("\033[?25l");

  for (std::size_t batch = 0; batch < batches; ++batch) {
    const BatchView view{words, batch, batches, mode};
    LayoutWidth width = layoutWidth();
    drawBatch(view, width);
    const bool entered = waitForEnter(view, width);
    clearPromptLine(width);
    if (!entered) {
      writeRaw("\n⏱  Auto-exit for security\n");
      if (!view.last()) {
        cleanupScreen();
        altScreenActive = false;
        return;
      }
    }
    if (colorEnabled) writeString("\033[?25l");  // the input side showed it
  }

  cleanupScreen();
  altScreenActive = false;
}

}  // namespace zeran
