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

namespace {

constexpr std::size_t kBatchSize = 3;
constexpr int kIdleSeconds = 18;

constexpr std::string_view kShownCell = "███████████████";
constexpr std::string_view kHiddenCell = "░░░░░░░░░░░░░░░";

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
  // Batches from the first up to this one were on the screen (the current
  // one among them once it is answered); after a step back, later ones too.
  std::size_t shown;
  // A person is at the keyboard: the prompt offers the way back.
  bool person;
  std::chrono::milliseconds second;  // one second of the countdown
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
// current batch's words in clear, words not yet shown as grey shade.
void appendGridRows(SecretText& text, const BatchView& view, std::size_t begin, std::size_t end,
                    LayoutWidth width) {
  const std::size_t perRow = cellsPerRow(view.words, width);
  for (std::size_t i = begin; i < end; ++i) {
    if (i >= view.begin() && i < view.end()) {
      appendCell(text, i, view.words[i], colorWhite);
    } else if (i < view.shown * kBatchSize) {
      appendCell(text, i, kShownCell, colorGreen);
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
    // Only words that were on the screen are called shown.
    const std::size_t shownEnd = std::min(view.shown * kBatchSize, view.words.size());
    const std::size_t before = std::min(view.begin(), shownEnd);
    if (before > 0) text.append(foldedWords(0, before, true, width));
    if (before < view.begin()) text.append(foldedWords(before, view.begin(), false, width));
    appendGridRows(text, view, view.begin(), view.end(), width);
    const std::size_t after = std::max(view.end(), shownEnd);
    if (view.end() < after) text.append(foldedWords(view.end(), after, true, width));
    if (after < view.words.size()) {
      text.append(foldedWords(after, view.words.size(), false, width));
    }
  } else {
    appendGridRows(text, view, 0, view.words.size(), width);
  }
  if (keep(kGapAfterWords)) text.append("\n");
  if (keep(kRuleBeforePrompt)) text.append(rule);
  if (keep(kGapBeforePrompt)) text.append("\n");
  std::string prompt = view.last()
                           ? std::string("⚠️  Final batch - Press ENTER to clear and exit")
                           : formatText("👉 Press ENTER for next %zu words", kBatchSize);
  // The way back follows on the prompt's line, or below it on a screen too
  // narrow for both: never broken inside.
  if (view.person && view.batch > 0) {
    prompt = firstThatFits(width, {prompt + " · b ENTER: back", prompt + "\nb ENTER: back"});
  }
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
  // "1 second", and a space after it where "seconds" stood, so that the
  // rewritten line leaves no letter of the one before.
  const char* unit = seconds == 1 ? "second" : "seconds";
  const std::string wide =
      last ? formatText("\r   \033[38;5;226m⏱  Auto-exit in %d %s... (Enter to exit now)\033[0m   ",
                        seconds, unit)
           : formatText("\r   \033[38;5;226m⏱  Auto-exit in %d %s if idle...\033[0m   ", seconds,
                        unit);
  const std::string words = formatText("⏱  Auto-exit in %d %s", seconds, unit);
  const auto bare = [](const std::string& text) { return "\r\033[38;5;226m" + text + "\033[0m "; };
  return firstThatFits(width, {wide, bare(words + (last ? "..." : " if idle...")),
                               bare(words + "..."), bare(formatText("⏱  %d", seconds))});
}

enum class Answer { next, back, timedOut, inputEnded };

bool isBackKey(std::string_view line) {
  const std::string_view key = trimUnicodeSpace(line);
  return key == "b" || key == "B" || key == "-";
}

// Waits for Enter (or the end of input) or for the idle time-out, showing the
// countdown once a second. One loop plays the parts of the input reader, the
// countdown and the one-shot timer: the countdown line is written at each
// tick, and the timer fires one tick after "1" is shown.
// The terminal's size is asked at every tick: a resized screen (a phone's
// keyboard coming up) gets the batch drawn again for its new size.
// With a person at the keyboard, what was typed before the batch was drawn
// is dropped, and so is what comes within kKeySettle of drawing it: the
// prompt appears when keys count. "b" (or "-") and Enter goes back one
// batch, and the end of input (Ctrl+D) ends the display. A script's piped
// input is read as it comes, its end counting as Enter.
Answer waitForAnswer(const BatchView& view, OptionalSize& size) {
  letKeysSettle();
  // Shown by the input side: the cursor and its prompt.
  writeControl("\033[?25h");
  writeRaw("> ");
  const auto start = std::chrono::steady_clock::now();
  int seconds = kIdleSeconds;
  for (int tick = 1;; ++tick) {
    if (const OptionalSize now = screenSize(); now != size) {
      size = now;
      // The same words, laid out again: keys meant for them still count.
      drawBatch(view, size);
      writeRaw("> ");
    }
    // Written directly, so the countdown keeps its colour even when the
    // terminal gets none, unless the user asked for no colour at all.
    const std::string line = countdownLine(view.last(), seconds, layoutWidthOf(size));
    writeRaw(colorForbidden ? stripANSI(line) : line);
    if (waitForKeyLine(start + tick * view.second)) {
      const std::optional<SecretText> key = takeKeyLine();
      if (!view.person) return Answer::next;  // a line or the end of input
      if (!key) return Answer::inputEnded;
      return isBackKey(key->view()) ? Answer::back : Answer::next;
    }
    if (--seconds <= 0) return Answer::timedOut;
  }
}

// Spaces over the prompt's row, as far as a rule would reach.
void clearPromptLine(LayoutWidth width) {
  std::string line = "\r";
  line.append(ruleLine(" ", kClearedColumns, width)).append("\r\n");
  writeRaw(line);
}

// After an early end, on the restored screen: the words that were never
// shown, so that nobody takes the part they saw for the whole phrase.
void reportWordsNotShown(const BatchView& view, Answer answer, LayoutWidth width) {
  const std::size_t first = view.shown * kBatchSize + 1;
  const std::size_t count = view.words.size();
  const std::string words = first == count ? formatText("word %zu was", first)
                                           : formatText("words %zu-%zu were", first, count);
  // Two lines, each within 80 columns, so that a wide terminal need not
  // break a word either.
  const std::string what =
      answer == Answer::timedOut
          ? formatText("⏱  The display timed out after batch %zu of %zu", view.shown, view.batches)
          : formatText("⏱  The input ended after batch %zu of %zu", view.shown, view.batches);
  printFitted(what + ": " + words + " not shown.\n   Run the command again to see them.\n",
              colorYellow, width);
}

}  // namespace

DisplayEnd displayMnemonicInteractive(std::string_view phrase, Mode mode,
                                      std::chrono::milliseconds second) {
  const WordViews words = splitAtUnicodeSpace<WordViews>(phrase);
  const std::size_t batches = (words.size() + kBatchSize - 1) / kBatchSize;
  const std::string modeName = toUpperUnicode(mode);
  const bool person = keyboardIsTerminal();
  // Keys typed while a batch waits would land on the countdown's row; the
  // suspend key would stop the process with the phrase on the screen.
  const QuietInput quiet(/*noSuspend=*/true);

  altScreenActive = true;
  if (altScreenSupported) writeControl("\033[?1049h");
  clearScreen();
  writeControl("\033[?25l");

  std::size_t shown = 0;
  for (std::size_t batch = 0; batch < batches;) {
    BatchView view{words, batch, batches, modeName, std::max(shown, batch), person, second};
    OptionalSize size = screenSize();
    drawBatch(view, size);
    const Answer answer = waitForAnswer(view, size);
    clearPromptLine(layoutWidthOf(size));
    if (answer == Answer::back) {
      if (batch > 0) --batch;
      shown = std::max(shown, view.batch + 1);
      writeControl("\033[?25l");  // the input side showed it
      continue;
    }
    shown = std::max(shown, batch + 1);
    if (answer == Answer::timedOut || answer == Answer::inputEnded) {
      if (answer == Answer::timedOut) writeRaw("\n⏱  Auto-exit for security\n");
      if (shown < batches) {
        cleanupScreen();
        altScreenActive = false;
        view.shown = shown;
        reportWordsNotShown(view, answer, layoutWidth());
        return {false, shown, batches};
      }
      writeControl("\033[?25l");
      break;
    }
    writeControl("\033[?25l");  // the input side showed it
    if (view.last()) break;
    ++batch;
  }

  cleanupScreen();
  altScreenActive = false;
  return {true, batches, batches};
}

}  // namespace zeran
