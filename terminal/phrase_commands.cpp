#include "terminal/phrase_commands.hpp"

#include <string>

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
#include "terminal/verify_command.hpp"

namespace zeran {

namespace {

enum class Command { generate, derive, check };

struct Flow {
  Command command;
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
  if (flow.command == Command::generate) {
    if (flow.mode == kModeZeran) {
      return formatText("🔐 ZERAN MNEMONIC GENERATOR [Mode: ZERAN, Stretch: %d]", flow.stretch);
    }
    return formatText("🔐 MNEMONIC GENERATOR [Mode: %s]", upper.c_str());
  }
  if (flow.command == Command::check) {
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

void failLine(std::string_view message) {
  printFitted(message, colorRed);
  writeRaw("\n");
}

// Keeps the master secret wiped on every way out of a flow, failures
// included.
struct SecretWipe {
  ~SecretWipe() { zeroSecret(activeSecret); }
};

int runFlow(const Flow& flow, std::int32_t wordCount, std::string_view givenPassphrase) {
  printBanner();
  writeRaw("\n");
  printFitted(title(flow), colorCyan);
  writeRaw("\n");
  writeRaw(ruleLine("═", kSectionRuleLength) + "\n\n");

  if (flow.command == Command::generate) {
    if (wordCount == 0) {
      wordCount = defaultWordCounts(flow.mode);
      writeRaw(fitLines(
          inColor("📏 Mnemonic length", colorBlue) +
              formatText(" (default %d, valid: %s): ", wordCount, joinCounts(flow.mode).c_str()),
          layoutWidth()));
      SecretText answer = readLine();
      if (auto typed = parseWordCountAnswer(answer.view())) wordCount = *typed;
    }
    if (!isValidWordCount(flow.mode, wordCount)) {
      failLine(formatText("❌ For mode %s, word count must be: %s", std::string(flow.mode).c_str(),
                          joinCounts(flow.mode).c_str()));
      return 1;
    }
  } else if (wordCount == 0) {
    wordCount = defaultWordCounts(flow.mode);  // the engine judges the rest
  }
  writeRaw("\n");

  if (flow.command == Command::generate) {
    printFitted("🔑 Enter your Master Secret (Minimum 8 characters, no numbers-only):", colorYellow);
    writeRaw("\n");
    printColored("   Master Secret: ", colorPurple);
  } else {
    printFitted("🔑 Enter Master Secret: ", colorYellow);
  }
  SecretWipe wipeOnReturn;
  activeSecret.store(readPassword());
  if (auto err = validateSecret(activeSecret.view())) {
    failLine("❌ " + err->message());
    return 1;
  }

  SecretText passphrase(givenPassphrase);
  if (passphrase.empty()) {
    writeRaw("\n");
    printFitted("🔑 Optional passphrase (press Enter to skip):", colorYellow);
    writeRaw("\n");
    printColored("   Passphrase: ", colorPurple);
    passphrase = readPassword();
  }
  writeRaw("\n");

  // A weak secret is named, never refused: phrases derived from it before
  // must stay derivable.
  if (auto warning = secretStrengthWarning(activeSecret.view(), passphrase.view(), flow.mode)) {
    printFitted("⚠️  " + *warning + "\n", colorYellow);
    writeRaw("\n");
  }

  // The copy is read before the derivation, so that the user waits once.
  SecretText copy;
  if (flow.command == Command::check) {
    printFitted("📝 Enter the phrase as you wrote it down (not shown):", colorBlue);
    writeRaw("\n");
    printColored("   Phrase: ", colorPurple);
    copy = readPassword();
    writeRaw("\n");
  }

  // The progress line has no newline of its own: a failure continues it.
  std::string progress;
  bool progressEnded = false;  // by the stretching factor's newline
  if (flow.mode == kModeZeran) {
    progress = inColor("🔐 Deriving ZERAN mnemonic (Argon2id + HKDF)...", colorGreen);
    if (flow.stretch > 0) {
      progress +=
          inColor(formatText("   Extra stretching factor: %d\n", flow.stretch), colorYellow);
      progressEnded = true;
    }
  } else if (flow.command == Command::generate) {
    progress = inColor("🔐 Deriving BIP39 mnemonic (PBKDF2 + SHA512)...", colorGreen);
  }
  const LayoutWidth progressWidth = layoutWidth();
  writeRaw(fitLines(progress, progressWidth));

  Result<SecretText> phrase =
      flow.mode == kModeZeran
          ? deriveZERANMnemonic(activeSecret.view(), passphrase.view(), wordCount, flow.stretch)
          : deriveBIP39Mnemonic(activeSecret.view(), passphrase.view(), wordCount);
  // Only whether there was one matters from here on: the passphrase is not
  // kept in memory while the phrase is on screen.
  const bool usedPassphrase = !passphrase.empty();
  passphrase.clear();
  if (!phrase) {
    // On a narrow screen the failure gets a line of its own, so that it can
    // be laid out whole.
    if (progressWidth && !progress.empty() && !progressEnded) writeRaw("\n");
    failLine("❌ Failed to derive mnemonic: " + phrase.error().message());
    return 1;
  }

  if (flow.command == Command::check) {
    if (!progress.empty() && !progressEnded) writeRaw("\n");
    return printVerdict(compareWrittenCopy(phrase->view(), copy.view(), flow.mode));
  }

  displayMnemonicInteractive(phrase->view());
  zeroSecret(activeSecret);

  writeRaw("\n");
  printFitted("✅ Done. Memory zeroed.\n", colorGreen);
  if (flow.command == Command::generate) {
    printFitted("💡 Remember: Your Master Secret is your backup.\n", colorCyan);
    if (usedPassphrase) {
      printFitted("⚠️  You used a passphrase - you MUST remember it!\n", colorRed);
    }
    printFitted(
        "📝 Once it is written down, run zeran check with the same options to test your copy.\n",
        colorCyan);
  }
  return 0;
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

int generateZERANMnemonicWithMode(Mode mode, std::int32_t wordCount, std::string_view passphrase,
                                  std::int32_t stretch) {
  return runFlow({Command::generate, mode, stretch}, wordCount, passphrase);
}

int generateMnemonicWithMode(Mode mode, std::int32_t wordCount, std::string_view passphrase) {
  return runFlow({Command::generate, mode, 0}, wordCount, passphrase);
}

int deriveZERANMnemonicWithMode(Mode mode, std::int32_t wordCount, std::string_view passphrase,
                                std::int32_t stretch) {
  return runFlow({Command::derive, mode, stretch}, wordCount, passphrase);
}

int deriveMnemonicWithMode(Mode mode, std::int32_t wordCount, std::string_view passphrase) {
  return runFlow({Command::derive, mode, 0}, wordCount, passphrase);
}

int checkWrittenMnemonicWithMode(Mode mode, std::int32_t wordCount, std::string_view passphrase,
                                 std::int32_t stretch) {
  return runFlow({Command::check, mode, mode == kModeZeran ? stretch : 0}, wordCount, passphrase);
}

}  // namespace zeran
