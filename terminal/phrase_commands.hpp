#pragma once
// The generate and derive commands, one flow per mode, and the check command
// that shares their prompts. Each prompts for what the command line did not
// give, warns when the secret is easily guessed, derives the phrase through
// the engine, shows it through the batched display (check compares it with
// a written copy instead) and returns the exit status (1 after a failure
// message, 0 when done).
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/modes.hpp"
#include "terminal/terminal_settings.hpp"

namespace zeran {

int generateZERANMnemonicWithMode(const TerminalSettings& settings, Mode mode,
                                  std::int32_t wordCount, std::string_view passphrase,
                                  std::int32_t stretch);
int generateMnemonicWithMode(const TerminalSettings& settings, Mode mode, std::int32_t wordCount,
                             std::string_view passphrase);
int deriveZERANMnemonicWithMode(const TerminalSettings& settings, Mode mode, std::int32_t wordCount,
                                std::string_view passphrase, std::int32_t stretch);
int deriveMnemonicWithMode(const TerminalSettings& settings, Mode mode, std::int32_t wordCount,
                           std::string_view passphrase);

// The check command: the prompts of derive, then the phrase as the user wrote
// it down, read without echo; derives the phrase and says only whether the
// copy matches it and where it differs. Never shows the derived phrase.
// Returns 0 on a match and 1 otherwise. The stretch factor applies to the
// zeran mode only.
int checkWrittenMnemonicWithMode(const TerminalSettings& settings, Mode mode,
                                 std::int32_t wordCount, std::string_view passphrase,
                                 std::int32_t stretch);

// The word count typed at the prompt: an optional sign and decimal digits at
// the start of the answer, the rest ignored; nothing when there is no number
// or it does not fit in 32 bits.
std::optional<std::int32_t> parseWordCountAnswer(std::string_view answer);

}  // namespace zeran
