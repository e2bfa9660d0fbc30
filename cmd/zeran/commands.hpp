#pragma once
// The command table: the single place where a terminal command exists.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "terminal/terminal_settings.hpp"

namespace zeran {

// What a command is run with: the values of the option pairs as the entry
// settled them, and the command line from the command's name on.
struct Invocation {
  std::string_view mode;
  std::int32_t wordCount = 0;
  std::string_view passphrase;
  std::int32_t stretch = 0;
  // The positional arguments; the first is the command's name.
  std::span<const std::string_view> positional;
};

// A row of the table: the name typed, and what runs it with the values the
// entry settled and the settings read from the command line.
struct Command {
  std::string_view name;
  int (*run)(const Invocation&, const TerminalSettings&);
};

int runGenerate(const Invocation& invocation, const TerminalSettings& settings);
int runDerive(const Invocation& invocation, const TerminalSettings& settings);
int runCheck(const Invocation& invocation, const TerminalSettings& settings);
int runVerify(const Invocation& invocation, const TerminalSettings& settings);
int runValidate(const Invocation& invocation, const TerminalSettings& settings);
int runHelp(const Invocation& invocation, const TerminalSettings& settings);

inline constexpr std::array kCommands = {
    Command{"generate", runGenerate}, Command{"derive", runDerive},     Command{"check", runCheck},
    Command{"verify", runVerify},     Command{"validate", runValidate}, Command{"help", runHelp},
};

// Exact, case-sensitive match; nullptr for an unknown name.
const Command* findCommand(std::string_view name);

}  // namespace zeran
