#include "cmd/zeran/entry.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cmd/zeran/commands.hpp"
#include "cmd/zeran/usage.hpp"
#include "console/output.hpp"
#include "engine/settings.hpp"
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

void applySettings(const Options& options) {
  debugEnabled = options.debug || options.d;
  trustProxy = options.trustProxy;
  if (!options.customSalt.empty()) derivationSalt = std::string(options.customSalt);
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

namespace {

void writeError(std::string_view line) {
  std::string text(line);
  text += '\n';
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Wipes piped input that no prompt consumed, however the command ended.
struct BufferedInputWipe {
  ~BufferedInputWipe() { wipeBufferedInput(); }
};

}  // namespace

int runZeran(std::span<const std::string_view> args) {
  // Prompts end without a newline and the display's countdown shares the
  // stream: nothing written to standard output may wait in a buffer (the
  // bip39 debug lines go through stdio).
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  auto parsed = parseOptions(args);
  if (!parsed) {
    writeError(parsed.error().line);
    printUsage();
    return 2;
  }
  const Options& options = *parsed;
  if (options.help || options.h) {
    printUsage();
    return 0;
  }

  applySettings(options);

  WebDecision web = decideWeb(options, args);
  if (web.invalidWebMode) {
    writeRaw("❌ Invalid web mode: " + std::string(options.webMode) + "\n");
    return 1;
  }
  if (web.serve) {
    webMode = std::string(web.webMode);
    listenAddress = std::string(web.listenAddress);
    return startWebServer();
  }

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
    writeRaw("❌ Unknown command: " + std::string(options.positional[0]) + "\n");
    printUsage();
    return 1;
  }
  return command->run(selectValues(options));
}

}  // namespace zeran
