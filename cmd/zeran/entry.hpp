#pragma once
// What the program does with its command line: print the usage text, serve
// the web interface, or run one terminal command. Everything here but
// runZeran is pure, so the rules of precedence can be tested as tables.
#include <cstdint>
#include <span>
#include <string_view>

#include "cmd/zeran/commands.hpp"
#include "cmd/zeran/options.hpp"

namespace zeran {

// The values that the option pairs settle on, as the command receives them:
// -m wins unless it kept its default "zeran"; --words wins unless 0;
// --passphrase wins unless empty.
Invocation selectValues(const Options& options);

// Writes the process-wide settings that the options set: debugEnabled
// (--debug or -d), trustProxy and, when --custom-salt is not empty,
// derivationSalt. Commands see the options only through these settings and
// their Invocation.
void applySettings(const Options& options);

struct WebDecision {
  bool serve = false;
  std::string_view webMode = "internal";
  std::string_view listenAddress;
  bool invalidWebMode = false;  // --web-mode is neither internal nor external
};

// --web, then the raw scan for an exact "--web" followed by "external" or
// "internal" (anywhere, option values and command arguments included), then
// --web-mode, then --listen.
WebDecision decideWeb(const Options& options, std::span<const std::string_view> rawArgs);

// The whole program after argv: returns the exit status (the web path
// returns once the server has stopped on a signal or a reused browser link).
int runZeran(std::span<const std::string_view> args);

}  // namespace zeran
