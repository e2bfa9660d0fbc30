#include "cmd/zeran/commands.hpp"

#include <string>

#include "cmd/zeran/usage.hpp"
#include "console/output.hpp"
#include "engine/argon2id.hpp"
#include "engine/modes.hpp"
#include "engine/self_test.hpp"
#include "terminal/phrase_commands.hpp"
#include "terminal/terminal_state.hpp"
#include "terminal/validate_command.hpp"
#include "terminal/verify_command.hpp"

namespace zeran {

namespace {

bool checkMode(std::string_view mode) {
  if (isKnownMode(mode)) return true;
  writeRaw("❌ Invalid mode: " + std::string(mode) + "\n");
  return false;
}

// No phrase may come from a build that fails its known answers.
bool selfTestPassed(const TerminalSettings& settings) {
  auto err = ensureSelfTestPassed(settings.failSelfTest);
  if (!err) return true;
  printColored("❌ Self-test failed: " + err->message(), colorRed);
  writeRaw("\n");
  return false;
}

// Checks the build, and in zeran mode at a terminal first starts faulting in
// the working memory of the derivation to come, so that its 256 MiB of fresh
// pages are ready while the user types, not after the secret arrives. Piped
// input is there already: nothing to overlap, and the faulting would only
// compete with the start.
bool readyToDerive(std::string_view mode, const TerminalSettings& settings) {
  if (mode != kModeBip39 && stdinIsTerminal()) prepareArgon2idMemory();
  return selfTestPassed(settings);
}

// The mode the command was given, as the flow and its display name it.
Mode selectedMode(const Invocation& invocation) {
  return invocation.mode == kModeBip39 ? kModeBip39 : kModeZeran;
}

}  // namespace

int runGenerate(const Invocation& invocation, const TerminalSettings& settings) {
  if (!checkMode(invocation.mode) || !readyToDerive(invocation.mode, settings)) return 1;
  std::string_view passphrase = invocation.passphrase;
  if (passphrase.empty() && invocation.positional.size() >= 2)
    passphrase = invocation.positional[1];
  const Mode currentMode = selectedMode(invocation);
  if (currentMode == kModeZeran) {
    return generateZERANMnemonicWithMode(settings, currentMode, invocation.wordCount, passphrase,
                                         invocation.stretch);
  }
  return generateMnemonicWithMode(settings, currentMode, invocation.wordCount, passphrase);
}

int runDerive(const Invocation& invocation, const TerminalSettings& settings) {
  if (!checkMode(invocation.mode) || !readyToDerive(invocation.mode, settings)) return 1;
  const Mode currentMode = selectedMode(invocation);
  if (currentMode == kModeZeran) {
    return deriveZERANMnemonicWithMode(settings, currentMode, invocation.wordCount,
                                       invocation.passphrase, invocation.stretch);
  }
  return deriveMnemonicWithMode(settings, currentMode, invocation.wordCount, invocation.passphrase);
}

// The options and prompts of derive; further positional arguments are
// ignored as there.
int runCheck(const Invocation& invocation, const TerminalSettings& settings) {
  if (!checkMode(invocation.mode) || !readyToDerive(invocation.mode, settings)) return 1;
  return checkWrittenMnemonicWithMode(settings, selectedMode(invocation), invocation.wordCount,
                                      invocation.passphrase, invocation.stretch);
}

int runVerify(const Invocation&, const TerminalSettings&) { return verifyMnemonic(); }

int runValidate(const Invocation&, const TerminalSettings& settings) {
  if (!selfTestPassed(settings)) return 1;
  return validateWordDistribution([&settings](std::string_view secret) {
    return deriveTestPhrase(settings.derivation, secret);
  });
}

int runHelp(const Invocation&, const TerminalSettings&) {
  printUsage();
  return 0;
}

const Command* findCommand(std::string_view name) {
  for (const auto& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace zeran
