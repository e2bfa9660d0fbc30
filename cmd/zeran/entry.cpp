#include "cmd/zeran/entry.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cmd/zeran/commands.hpp"
#include "cmd/zeran/usage.hpp"
#include "console/output.hpp"
#include "console/quote.hpp"
#include "engine/version.hpp"
#include "engine/wordlist.hpp"
#include "terminal/input.hpp"
#include "terminal/interrupt.hpp"
#include "terminal/terminal_state.hpp"
#include "web/server.hpp"

namespace zeran {

Invocation selectValues(const Options& options) {
  Invocation invocation;
  invocation.mode = options.m != "zeran" ? options.m : options.mode;
  invocation.wordCount = options.words != 0 ? options.words : options.w;
  invocation.passphrase = !options.passphrase.empty() ? options.passphrase : options.p;
  invocation.stretch = options.stretch;
  invocation.positional = options.positional;
  return invocation;
}

Settings readSettings(const Options& options) {
  Settings settings;
  settings.derivation.debugEnabled = options.debug || options.d;
  settings.trustProxy = options.trustProxy;
  if (!options.customSalt.empty()) {
    settings.derivation.derivationSalt = std::string(options.customSalt);
  }
  return settings;
}

WebDecision decideWeb(const Options& options, std::span<const std::string_view> rawArgs) {
  WebDecision decision;
  if (options.web) decision.serve = true;
  // Only the exact "--web" counts here, "-web" and "--web=true" do not.
  for (std::size_t i = 0; i + 1 < rawArgs.size(); ++i) {
    if (rawArgs[i] == "--web" && (rawArgs[i + 1] == "external" || rawArgs[i + 1] == "internal")) {
      decision.webMode = rawArgs[i + 1];
      decision.serve = true;
      break;
    }
  }
  if (options.webMode == "external") {
    decision.webMode = "external";
    decision.serve = true;
  } else if (options.webMode != "internal") {
    decision.invalidWebMode = true;
    return decision;
  }
  if (!options.listen.empty()) {
    decision.listenAddress = options.listen;
    decision.serve = true;
  }
  return decision;
}

TerminalSettings terminalSettings(const Settings& settings, const TestSeams& seams) {
  return TerminalSettings{.derivation = settings.derivation,
                          .displayTick = seams.displayTick,
                          .failSelfTest = seams.failSelfTest};
}

WebSettings webSettings(const Settings& settings, const WebDecision& web, const TestSeams& seams) {
  return WebSettings{.webMode = web.webMode,
                     .listenAddress = web.listenAddress,
                     .trustProxy = settings.trustProxy,
                     .derivation = settings.derivation,
                     .limits = seams.webLimits,
                     .ticketLifetime = seams.ticketLifetime,
                     .failSelfTest = seams.failSelfTest};
}

namespace {

// Wipes piped input that no prompt consumed, however the command ended.
struct BufferedInputWipe {
  ~BufferedInputWipe() { wipeBufferedInput(); }
};

// A usage error's reason comes before the usage text; on a terminal the
// text pushes it off the top, so it is said again below.
void repeatBelowUsage(std::string_view reason) {
  if (isatty(STDERR_FILENO) == 1) writeErrorLine(reason);
}

// "no space left on device": the system's message in the lower case of the
// program's own.
std::string describeWriteError(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] | 0x20);
  return text;
}

// The terminal path: a command from the table, with the terminal's state
// saved and piped input wiped however the command ends.
int runTerminalCommand(const Options& options, const TerminalSettings& settings) {
  if (auto err = loadWordlist()) {
    writeRaw("❌ Failed to load wordlist: " + err->message() + "\n");
    return 1;
  }
  saveTerminalState();
  setupSignalHandler();
  BufferedInputWipe wipeOnReturn;

  if (options.positional.empty()) {
    printUsage();
    return 1;
  }
  const Command* command = findCommand(options.positional[0]);
  if (command == nullptr) {
    const std::string reason = "❌ Unknown command: " + shownSafely(options.positional[0]);
    writeRaw(reason + "\n");
    printUsage();
    repeatBelowUsage(reason);
    return 1;
  }
  return command->run(selectValues(options), settings);
}

int dispatch(std::span<const std::string_view> args, const TestSeams& seams) {
  auto parsed = parseOptions(args);
  if (!parsed) {
    // A syntax error is the usage error: the only status 2.
    const std::string& reason = parsed.error().message();
    writeErrorLine(reason);
    printUsage();
    repeatBelowUsage(reason);
    return 2;
  }
  const Options& options = *parsed;
  if (options.help || options.h) {
    printUsage();
    return 0;
  }
  if (options.version) {
    writeRaw(std::string("zeran ") + std::string(appVersion) + "\n");
    return 0;
  }

  const Settings settings = readSettings(options);

  WebDecision web = decideWeb(options, args);
  if (web.invalidWebMode) {
    writeRaw("❌ Invalid web mode: " + shownSafely(options.webMode) + "\n");
    return 1;
  }
  if (web.serve) return startWebServer(webSettings(settings, web, seams));
  return runTerminalCommand(options, terminalSettings(settings, seams));
}

}  // namespace

int runZeran(std::span<const std::string_view> args, const TestSeams& seams) {
  // Prompts end without a newline and the display's countdown shares the
  // stream: nothing written to standard output may wait in a buffer (the
  // bip39 debug lines go through stdio).
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const int status = dispatch(args, seams);
  // Output that did not arrive (a full disk, an I/O error) is no success:
  // `zeran derive > phrase.txt` must not leave a cut file behind a status 0.
  // By now the command has returned and every secret it held is wiped.
  if (const int error = outputError()) {
    writeErrorLine("❌ Cannot write output: " + describeWriteError(error));
    return 1;
  }
  return status;
}

}  // namespace zeran
