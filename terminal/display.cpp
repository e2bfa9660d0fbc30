#include "terminal/display.hpp"

#include <string>

#include "console/format.hpp"
#include "console/output.hpp"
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

std::string rule60() {
  std::string rule;
  for (int i = 0; i < 60; ++i) rule += "═";
  return rule;
}

// The grid shows every row at once: batches already seen as green blocks,
// the current batch's words, batches still to come as grey shade.
void printGrid(const WordViews& words, std::size_t batch) {
  const std::size_t count = words.size();
  const std::size_t rows = (count + kBatchSize - 1) / kBatchSize;
  SecretText text;  // holds words of the phrase: wiped when dropped
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < kBatchSize; ++column) {
      const std::size_t i = row * kBatchSize + column;
      if (i >= count) continue;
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
        appendPadded(text, cell, 15);
        text.append(colorReset);
        text.append(" ");
      } else {
        text.append(number);
        text.append(" ");
        appendPadded(text, cell, 15);
        text.append(" ");
      }
    }
    text.append("\n");
  }
  writeRaw(text.view());
}

// Waits for Enter (or the end of input) or for the idle time-out, showing the
// countdown once a second; true on input. One loop plays the parts of the
// input reader, the countdown and the one-shot timer: the countdown line is
// written at each tick, and the timer fires one tick after "1" is shown.
bool waitForEnter(std::string (*countdownLine)(int seconds)) {
  // Shown by the input side: the cursor and its prompt.
  if (colorEnabled) writeString("\033[?25h");
  writeRaw("> ");
  const auto start = std::chrono::steady_clock::now();
  int seconds = kIdleSeconds;
  for (int tick = 1;; ++tick) {
    // Written directly, so the countdown keeps its colour even when colour is off.
    writeRaw(countdownLine(seconds));
    if (waitForInputLine(start + tick * displayTick)) {
      discardInputLine();
      return true;
    }
    if (--seconds <= 0) return false;
  }
}

std::string idleCountdown(int seconds) {
  return formatText("\r   \033[38;5;226m⏱  Auto-exit in %d seconds if idle...\033[0m   ", seconds);
}

std::string finalCountdown(int seconds) {
  return formatText(
      "\r   \033[38;5;226m⏱  Auto-exit in %d seconds... (Enter to exit now)\033[0m   ", seconds);
}

void clearPromptLine() { writeRaw("\r" + std::string(70, ' ') + "\r\n"); }

}  // namespace

void displayMnemonicInteractive(std::string_view phrase) {
  const WordViews words = splitWords(phrase);
  const std::size_t batches = (words.size() + kBatchSize - 1) / kBatchSize;
  const std::string rule = rule60();
  std::string mode = toUpperUnicode(currentMode);

  altScreenActive = true;
  if (altScreenSupported) writeString("\033[?1049h");
  clearScreen();
  if (colorEnabled) writeString("\033[?25l");

  for (std::size_t batch = 0; batch < batches; ++batch) {
    clearScreen();
    writeRaw("\n");
    printColored(formatText("🔐 YOUR MNEMONIC (%zu WORDS) [Mode: %s] - Batch %zu/%zu", words.size(),
                            mode.c_str(), batch + 1, batches),
                 colorCyan);
    writeRaw("\n");
    printColored(rule, colorPurple);
    writeRaw("\n");
    printGrid(words, batch);
    writeRaw("\n");
    printColored(rule, colorPurple);
    writeRaw("\n");

    const bool last = batch + 1 == batches;
    writeRaw("\n");
    if (!last) {
      printColored(formatText("👉 Press ENTER for next %zu words", kBatchSize), colorYellow);
      writeRaw("\n");
      bool entered = waitForEnter(idleCountdown);
      clearPromptLine();
      if (!entered) {
        writeRaw("\n⏱  Auto-exit for security\n");
        cleanupScreen();
        altScreenActive = false;
        return;
      }
      if (colorEnabled) writeString("\033[?25l");  // the input side showed it
    } else {
      printColored("⚠️  Final batch - Press ENTER to clear and exit", colorYellow);
      writeRaw("\n");
      bool entered = waitForEnter(finalCountdown);
      clearPromptLine();
      if (!entered) writeRaw("\n⏱  Auto-exit for security\n");
      if (colorEnabled) writeString("\033[?25l");
    }
  }

  cleanupScreen();
  altScreenActive = false;
}

}  // namespace zeran
