#pragma once
// What the program does with its command line: print the usage text, serve
// the web interface, or run one terminal command. Everything here but
// runZeran is pure, so the rules of precedence can be tested as tables.
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "cmd/zeran/commands.hpp"
#include "cmd/zeran/options.hpp"
#include "engine/settings.hpp"
#include "terminal/terminal_settings.hpp"
#include "web/http_server.hpp"
#include "web/opener_ticket.hpp"
#include "web/server.hpp"

namespace zeran {

// The values that the option pairs settle on, as the command receives them:
// -m wins unless it kept its default "zeran"; --words wins unless 0;
// --passphrase wins unless empty.
Invocation selectValues(const Options& options);

// The settings that the options set, read once and handed down: the
// engine's (debugEnabled from --debug or -d; derivationSalt from
// --custom-salt when it is not empty) and trustProxy. Commands see the
// options only through these settings and their Invocation.
struct Settings {
  DerivationSettings derivation;
  bool trustProxy = false;
};

Settings readSettings(const Options& options);

// What only a test build of the program changes, from its environment; the
// shipped program runs with these defaults.
struct TestSeams {
  std::chrono::milliseconds displayTick{std::chrono::seconds(1)};
  std::string_view failSelfTest;  // a self-test check that fails on purpose
  ServerLimits webLimits = shippedWebServerLimits();
  std::chrono::milliseconds ticketLifetime = kOpenerTicketLifetime;
};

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

// What a terminal command is handed: the engine's settings and the seams.
TerminalSettings terminalSettings(const Settings& settings, const TestSeams& seams);

// What the web server is handed: the settings, where it listens, the seams.
WebSettings webSettings(const Settings& settings, const WebDecision& web, const TestSeams& seams);

// The whole program after argv: returns the exit status (the web path
// returns once the server has stopped on a signal or a reused browser link).
int runZeran(std::span<const std::string_view> args, const TestSeams& seams = {});

}  // namespace zeran
