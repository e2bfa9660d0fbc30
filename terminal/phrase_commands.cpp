#include "terminal/phrase_commands.hpp"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "console/first_fit.hpp"
#include "console/format.hpp"
#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "engine/bip39_scheme.hpp"
#include "engine/secret_rule.hpp"
#include "engine/secret_strength.hpp"
#include "engine/unicode.hpp"
#include "engine/zeran_scheme.hpp"
#include "terminal/checks/copy_check.hpp"
#include "terminal/display.hpp"
#include "terminal/input.hpp"
#include "terminal/screen.hpp"
#include "terminal/session.hpp"
#include "terminal/terminal_state.hpp"
#include "terminal/verify_command.hpp"

namespace zeran {

namespace {

// Which of the three commands that share these prompts a flow runs.
enum class PhraseCommand { generate, derive, check };

struct Flow {
  const TerminalSettings& settings;
  PhraseCommand command;
  Mode mode;
  std::int32_t stretch;  // the zeran flows only
};

std::string joinCounts(Mode mode) {
  std::string out;
  for (int count : validWordCounts(mode)) {
    if (!out.empty()) out += ", ";
    out += std::to_string(count);
  }
  return out;
}

std::string title(const Flow& flow) {
  std::string upper = toUpperUnicode(flow.mode);
  if (flow.command == PhraseCommand::generate) {
    if (flow.mode == kModeZeran) {
      return formatText("🔐 ZERAN MNEMONIC GENERATOR [Mode: ZERAN, Stretch: %d]", flow.stretch);
    }
    return formatText("🔐 MNEMONIC GENERATOR [Mode: %s]", upper.c_str());
  }
  if (flow.command == PhraseCommand::check) {
    if (flow.mode == kModeZeran) {
      return formatText("🔍 CHECK A WRITTEN ZERAN MNEMONIC [Stretch: %d]", flow.stretch);
    }
    return formatText("🔍 CHECK A WRITTEN MNEMONIC [Mode: %s]", upper.c_str());
  }
  if (flow.mode == kModeZeran) {
    return formatText("🔐 DERIVE ZERAN MNEMONIC [Stretch: %d]", flow.stretch);
  }
  return formatText("🔐 DERIVE MNEMONIC [Mode: %s]", upper.c_str());
}

// A failure ends the flow on a line of its own, laid out for the screen as it
// is after the answer or the wait that led to it.
void failLine(std::string_view message) {
  printFitted(message, colorRed, layoutWidth());
  writeRaw("\n");
}

// Keeps the master secret wiped on every way out of a flow, failures
// included.
struct SecretWipe {
  ~SecretWipe() { zeroSecret(activeSecret); }
};

// What is written after an answer is laid out for the screen as it is then:
// a phone may turn while the user types. Each step that follows a wait reads
// the width as it begins.

// The banner, the flow's title and its rule.
void showHeading(const Flow& flow, LayoutWidth width) {
  printBanner(width);
  writeRaw("\n");
  printFitted(title(flow), colorCyan, width);
  writeRaw("\n");
  writeRaw(ruleLine("═", kSectionRuleLength, width) + "\n\n");
}

// Asks for the phrase's length; an answer that is no number takes the
// mode's default.
std::int32_t askWordCount(Mode mode, LayoutWidth width) {
  const std::int32_t byDefault = defaultWordCounts(mode);
  writeRaw(
      fitLines(inColor("📏 Mnemonic length", colorBlue) +
                   formatText(" (default %d, valid: %s): ", byDefault, joinCounts(mode).c_str()),
               width));
  const SecretText answer = readLine();
  return parseWordCountAnswer(answer.view()).value_or(byDefault);
}

// The flow's word count. generate asks for one when none was given and
// refuses one the mode has not (none, after saying why); the other flows
// take the mode's default for none and leave the rest to the engine.
std::optional<std::int32_t> chooseWordCount(const Flow& flow, std::int32_t given,
                                            LayoutWidth width) {
  if (flow.command != PhraseCommand::generate)
    return given == 0 ? defaultWordCounts(flow.mode) : given;
  const std::int32_t wordCount = given == 0 ? askWordCount(flow.mode, width) : given;
  if (isValidWordCount(flow.mode, wordCount)) return wordCount;
  failLine(formatText("❌ For mode %s, word count must be: %s", std::string(flow.mode).c_str(),
                      joinCounts(flow.mode).c_str()));
  return std::nullopt;
}

// Reads the master secret into activeSecret; false, after saying why, when
// the secret rule refuses it.
bool readMasterSecret(const Flow& flow) {
  const LayoutWidth width = layoutWidth();
  writeRaw("\n");
  if (flow.command == PhraseCommand::generate) {
    printFitted("🔑 Enter your Master Secret (Minimum 8 characters, no numbers-only):", colorYellow,
                width);
    writeRaw("\n");
    printColored("   Master Secret: ", colorPurple);
  } else {
    printFitted("🔑 Enter Master Secret: ", colorYellow, width);
  }
  activeSecret.store(readPassword());
  if (auto err = validateSecret(activeSecret.view())) {
    failLine("❌ " + err->message());
    return false;
  }
  return true;
}

// A passphrase in the arguments stays in the shell's history and can be read
// by any program on the machine while this one runs (the process list shows
// it); a typed one is never echoed and never stored. Said after the banner,
// which would otherwise push it off a phone's screen at once.
void warnIfPassphraseArgument(std::string_view given, LayoutWidth width) {
  if (given.empty()) return;
  std::string text =
      "⚠️  A passphrase on the command line can be seen by other programs and stays in the "
      "shell history: leave it out to be asked for it.";
  if (const auto size = screenSizeOf(STDERR_FILENO)) {
    text = fitMessage(text, size->columns < kWideColumns ? width : LayoutWidth(size->columns));
  }
  writeErrorLine(text);
}

// generate at a terminal asks for the secret twice, since a typo would make
// a phrase nobody can derive again; a mismatch asks for both again, three
// times at most. Piped input gives one line, read as before. False, after
// saying why, when the rule refuses the secret or no two entries agree.
bool readConfirmedSecret(const Flow& flow) {
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    if (!readMasterSecret(flow)) return false;
    if (flow.command != PhraseCommand::generate || !stdinIsTerminal()) return true;
    printColored("   Master Secret again: ", colorPurple);
    const SecretText again = readPassword();
    if (again.view() == activeSecret.view()) return true;
    if (attempt == kTries) {
      failLine("❌ The two entries of the secret differed three times: nothing was derived.");
      return false;
    }
    printFitted("⚠️  The two entries differ: type the secret again.", colorYellow,
                layoutWidth());
    writeRaw("\n");
  }
}

// A space at either end of the secret or passphrase is part of it, though
// easy to forget when it is typed again: say so before deriving.
void pointOutEdgeSpaces(std::string_view passphrase) {
  const auto sayFor = [](std::string_view what, std::string_view text) {
    if (text.empty()) return;
    const std::string_view kept = trimUnicodeSpace(text);
    const bool begins = kept.empty() || kept.data() > text.data();
    const bool ends = kept.empty() || kept.data() + kept.size() < text.data() + text.size();
    if (!begins && !ends) return;
    const char* where = begins && ends ? "begins and ends with a space: they count"
                        : begins       ? "begins with a space: it counts"
                                       : "ends with a space: it counts";
    printFitted(formatText("⚠️  Your %s %s here.", std::string(what).c_str(), where),
                colorYellow, layoutWidth());
    writeRaw("\n");
  };
  sayFor("secret", activeSecret.view());
  sayFor("passphrase", passphrase);
}

// The passphrase given on the command line, or else the one typed (Enter
// for none). At a terminal, the prompt's place says where the given one came
// from, so that nobody wonders why no passphrase was asked for.
SecretText readPassphrase(std::string_view given) {
  SecretText passphrase(given);
  if (passphrase.empty()) {
    writeRaw("\n");
    printFitted("🔑 Optional passphrase (press Enter to skip):", colorYellow, layoutWidth());
    writeRaw("\n");
    printColored("   Passphrase: ", colorPurple);
    passphrase = readPassword();
  } else if (::isatty(STDOUT_FILENO) == 1) {
    writeRaw("\n");
    printFitted("🔑 Passphrase: taken from the command line", colorYellow, layoutWidth());
    writeRaw("\n");
  }
  writeRaw("\n");
  return passphrase;
}

// The strength warning's text, with its sign; none for a strong secret.
std::optional<std::string> strengthWarning(const Flow& flow, std::string_view passphrase) {
  auto warning = secretStrengthWarning(activeSecret.view(), passphrase, flow.mode);
  if (!warning) return std::nullopt;
  return "⚠️  " + *warning;
}

// A weak secret is named, never refused: phrases derived from it before
// must stay derivable. Before a phrase is shown, a person at the keyboard
// reads the warning before the first word (which would cover it at once):
// the flow waits for Enter. A script is not held up.
void warnIfWeak(const Flow& flow, const std::optional<std::string>& warning, LayoutWidth width) {
  if (!warning) return;
  printFitted(*warning + "\n", colorYellow, width);
  writeRaw("\n");
  if (flow.command == PhraseCommand::check || !stdinIsTerminal()) return;
  letKeysSettle();
  printFitted(firstThatFits(messageWidth(width), {"Enter: show the phrase anyway · Ctrl+C: stop",
                                                  "Enter: show the phrase anyway\nCtrl+C: stop"}),
              colorYellow, width);
  writeRaw(" ");
  waitForAcknowledgement();
  writeRaw("\n");
}

// The written copy that check compares with the phrase, typed unseen.
SecretText readWrittenCopy(LayoutWidth width) {
  printFitted("📝 Enter the phrase as you wrote it down (not shown):", colorBlue, width);
  writeRaw("\n");
  printColored("   Phrase: ", colorPurple);
  SecretText copy = readPassword();
  writeRaw("\n");
  return copy;
}

// What is written while the phrase is derived. It has no newline of its
// own, so that a failure continues it, unless the stretching factor ends it.
struct ProgressLine {
  std::string text;
  bool ended = false;
  bool open() const { return !text.empty() && !ended; }
};

ProgressLine progressLine(const Flow& flow) {
  if (flow.mode == kModeZeran) {
    ProgressLine line{inColor("🔐 Deriving ZERAN mnemonic (Argon2id + HKDF)...", colorGreen)};
    if (flow.stretch > 0) {
      line.text +=
          inColor(formatText("   Extra stretching factor: %d\n", flow.stretch), colorYellow);
      line.ended = true;
    }
    return line;
  }
  if (flow.command == PhraseCommand::generate) {
    return {inColor("🔐 Deriving BIP39 mnemonic (PBKDF2 + SHA512)...", colorGreen)};
  }
  return {};
}

// The phrase, derived under its progress line; none, after saying why, when
// the derivation fails.
std::optional<SecretText> deriveUnderProgress(const Flow& flow, std::int32_t wordCount,
                                              std::string_view passphrase) {
  const LayoutWidth width = layoutWidth();
  const ProgressLine progress = progressLine(flow);
  writeRaw(fitMessage(progress.text, width));
  Result<SecretText> phrase =
      flow.mode == kModeZeran ? deriveZERANMnemonic(flow.settings.derivation, activeSecret.view(),
                                                    passphrase, wordCount, flow.stretch)
                              : deriveBIP39Mnemonic(flow.settings.derivation, activeSecret.view(),
                                                    passphrase, wordCount);
  if (!phrase) {
    // On a narrow screen the failure gets a line of its own, so that it can
    // be laid out whole.
    if (width && progress.open()) writeRaw("\n");
    failLine("❌ Failed to derive mnemonic: " + phrase.error().message());
    return std::nullopt;
  }
  // The verdict on a copy follows on a line of its own; and so does the
  // display on a terminal, whose reset at its end erases the cursor's line.
  if (progress.open() && (flow.command == PhraseCommand::check || screenControlEnabled)) {
    writeRaw("\n");
  }
  return std::move(*phrase);
}

// The strength warning said again once the words are gone, in one line of
// the screen, so that the ending above it stays on a phone's screen: its
// grade ("This secret is very weak") and where the whole text stands.
std::string strengthReminder(std::string_view warning, LayoutWidth width) {
  const std::string_view grade = warning.substr(0, warning.find(':'));
  const std::string full = std::string(grade) + ": see the warning above the phrase.";
  const std::string brief = std::string(grade) + " (see above).";
  return firstThatFits(messageWidth(width),
                       {full, brief, std::string("⚠️  Weak secret (see above).")});
}

// The phrase in batches, then what to keep in mind. A display that ended
// before its last batch is no success: the user holds part of a phrase.
int showPhrase(const Flow& flow, std::string_view phrase, bool usedPassphrase,
               std::optional<std::string> warning) {
  const DisplayEnd end = displayMnemonicInteractive(phrase, flow.mode, flow.settings.displayTick);
  // Said again below the phrase for the person who saw it; a script's
  // output stays as it was.
  if (::isatty(STDOUT_FILENO) != 1) warning.reset();
  zeroSecret(activeSecret);
  const LayoutWidth width = layoutWidth();
  writeRaw("\n");
  if (!end.complete) {
    printFitted(
        "⚠️  Not every word was shown: what you wrote down is not the whole phrase. "
        "Memory zeroed.\n",
        colorYellow, width);
    if (warning) printFitted(strengthReminder(*warning, width) + "\n", colorYellow, width);
    return 1;
  }
  printFitted("✅ Done. Memory zeroed.\n", colorGreen, width);
  if (warning) printFitted(strengthReminder(*warning, width) + "\n", colorYellow, width);
  if (flow.command != PhraseCommand::generate) return 0;
  printFitted("💡 Remember: Your Master Secret is your backup.\n", colorCyan, width);
  if (usedPassphrase) {
    printFitted("⚠️  You used a passphrase - you MUST remember it!\n", colorRed, width);
  }
  printFitted(
      "📝 Once it is written down, run zeran check with the same options to test your copy.\n",
      colorCyan, width);
  return 0;
}

// A phrase shown with standard output going elsewhere would reach a file or
// a pipe while the person at the keyboard types blind: refused before any
// prompt, on standard error, which the person sees.
bool outputReachesThePerson(const Flow& flow) {
  if (flow.command == PhraseCommand::check || ::isatty(STDOUT_FILENO) == 1 || !stdinIsTerminal()) {
    return true;
  }
  std::string text =
      "❌ Standard output is not a terminal: the phrase is shown on a terminal only, so the output "
      "does not hold it. Run the command again without redirecting its output.";
  if (const auto size = screenSizeOf(STDERR_FILENO)) text = fitMessage(text, size->columns);
  writeErrorLine(text);
  return false;
}

int runFlow(const Flow& flow, std::int32_t givenWordCount, std::string_view givenPassphrase) {
  if (!outputReachesThePerson(flow)) return 1;
  const LayoutWidth width = layoutWidth();
  showHeading(flow, width);
  warnIfPassphraseArgument(givenPassphrase, width);
  const std::optional<std::int32_t> wordCount = chooseWordCount(flow, givenWordCount, width);
  if (!wordCount) return 1;
  SecretWipe wipeOnReturn;
  if (!readConfirmedSecret(flow)) return 1;
  SecretText passphrase = readPassphrase(givenPassphrase);
  const LiveSecret livePassphrase(passphrase);
  pointOutEdgeSpaces(passphrase.view());
  const LayoutWidth afterPassphrase = layoutWidth();
  const std::optional<std::string> warning = strengthWarning(flow, passphrase.view());
  warnIfWeak(flow, warning, afterPassphrase);
  // The copy is read before the derivation, so that the user waits once.
  SecretText copy =
      flow.command == PhraseCommand::check ? readWrittenCopy(afterPassphrase) : SecretText();
  const LiveSecret liveCopy(copy);
  std::optional<SecretText> phrase = deriveUnderProgress(flow, *wordCount, passphrase.view());
  std::optional<LiveSecret> livePhrase;
  if (phrase) livePhrase.emplace(*phrase);
  // Only whether there was one matters from here on: the passphrase is not
  // kept in memory while the phrase is on screen.
  const bool usedPassphrase = !passphrase.empty();
  passphrase.clear();
  if (!phrase) return 1;
  if (flow.command == PhraseCommand::check) {
    return printVerdict(compareWrittenCopy(phrase->view(), copy.view(), flow.mode), layoutWidth());
  }
  return showPhrase(flow, phrase->view(), usedPassphrase, warning);
}

}  // namespace

std::optional<std::int32_t> parseWordCountAnswer(std::string_view answer) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < answer.size() && (answer[pos] == '+' || answer[pos] == '-')) {
    negative = answer[pos] == '-';
    ++pos;
  }
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; pos < answer.size() && answer[pos] >= '0' && answer[pos] <= '9'; ++pos, ++digits) {
    value = value * 10 + (answer[pos] - '0');
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

int generateZERANMnemonicWithMode(const TerminalSettings& settings, Mode mode,
                                  std::int32_t wordCount, std::string_view passphrase,
                                  std::int32_t stretch) {
  return runFlow({settings, PhraseCommand::generate, mode, stretch}, wordCount, passphrase);
}

int generateMnemonicWithMode(const TerminalSettings& settings, Mode mode, std::int32_t wordCount,
                             std::string_view passphrase) {
  return runFlow({settings, PhraseCommand::generate, mode, 0}, wordCount, passphrase);
}

int deriveZERANMnemonicWithMode(const TerminalSettings& settings, Mode mode, std::int32_t wordCount,
                                std::string_view passphrase, std::int32_t stretch) {
  return runFlow({settings, PhraseCommand::derive, mode, stretch}, wordCount, passphrase);
}

int deriveMnemonicWithMode(const TerminalSettings& settings, Mode mode, std::int32_t wordCount,
                           std::string_view passphrase) {
  return runFlow({settings, PhraseCommand::derive, mode, 0}, wordCount, passphrase);
}

int checkWrittenMnemonicWithMode(const TerminalSettings& settings, Mode mode,
                                 std::int32_t wordCount, std::string_view passphrase,
                                 std::int32_t stretch) {
  return runFlow({settings, PhraseCommand::check, mode, mode == kModeZeran ? stretch : 0},
                 wordCount, passphrase);
}

}  // namespace zeran
