#include "terminal/phrase_commands.hpp"

#include <string>

#include "console/format.hpp"
#include "console/output.hpp"
#include "engine/bip39_scheme.hpp"
#include "engine/secret_rule.hpp"
#include "engine/unicode.hpp"
#include "engine/zeran_scheme.hpp"
#include "terminal/display.hpp"
#include "terminal/input.hpp"
#include "terminal/screen.hpp"
#include "terminal/session.hpp"

namespace zeran {

namespace {

enum class Command { generate, derive };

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
  if (flow.mode == kModeZeran) {
    return formatText("🔐 DERIVE ZERAN MNEMONIC [Stretch: %d]", flow.stretch);
  }
  return formatText("🔐 DERIVE MNEMONIC [Mode: %s]", upper.c_str());
}

void failLine(std::string_view message) {
  printColored(message, colorRed);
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
  printColored(title(flow), colorCyan);
  writeRaw("\n");
  std::string rule;
  for (int i = 0; i < 60; ++i) rule += "═";
  writeRaw(rule + "\n\n");

  if (flow.command == Command::generate) {
    if (wordCount == 0) {
      wordCount = defaultWordCounts(flow.mode);
      printColored("📏 Mnemonic length", colorBlue);
      writeRaw(formatText(" (default %d, valid: %s): ", wordCount, joinCounts(flow.mode).c_str()));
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
    printColored("🔑 Enter your Master Secret (Minimum 8 characters, no numbers-only):",
                 colorYellow);
    writeRaw("\n");
    printColored("   Master Secret: ", colorPurple);
  } else {
    printColored("🔑 Enter Master Secret: ", colorYellow);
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
    printColored("🔑 Optional passphrase (press Enter to skip):", colorYellow);
    writeRaw("\n");
    printColored("   Passphrase: ", colorPurple);
    passphrase = readPassword();
  }
  writeRaw("\n");

  if (flow.mode == kModeZeran) {
    printColored("🔐 Deriving ZERAN mnemonic (Argon2id + HKDF)...", colorGreen);
    if (flow.stretch > 0) {
      printColored(formatText("   Extra stretching factor: %d\n", flow.stretch), colorYellow);
    }
  } else if (flow.command == Command::generate) {
    printColored("🔐 Deriving BIP39 mnemonic (PBKDF2 + SHA512)...", colorGreen);
  }

  Result<SecretText> phrase =
      flow.mode == kModeZeran
          ? deriveZERANMnemonic(activeSecret.view(), passphrase.view(), wordCount, flow.stretch)
          : deriveBIP39Mnemonic(activeSecret.view(), passphrase.view(), wordCount);
  // Only whether there was one matters from here on: the passphrase is not
  // kept in memory while the phrase is on screen.
  const bool usedPassphrase = !passphrase.empty();
  passphrase.clear();
  if (!phrase) {
    failLine("❌ Failed to derive mnemonic: " + phrase.error().message());
    return 1;
  }

  displayMnemonicInteractive(phrase->view());
  zeroSecret(activeSecret);

  writeRaw("\n");
  printColored("✅ Done. Memory zeroed.\n", colorGreen);
  if (flow.command == Command::generate) {
    printColored("💡 Remember: Your Master Secret is your backup.\n", colorCyan);
    if (usedPassphrase) {
      printColored("⚠️  You used a passphrase - you MUST remember it!\n", colorRed);
    }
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

}  // namespace zeran
