/*
 * Tests what the entry point does with parsed options: how selectValues settles each pair of long
 * and short options into one Invocation, how readSettings builds Settings, how decideWeb decides
 * whether to serve and in which web mode, and that the usage text lists exactly the commands the
 * table dispatches. Every case goes through parsed, so a line that fails to parse fails the test
 * instead of being silently skipped.
 */
#include "cmd/zeran/entry.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cmd/zeran/commands.hpp"
#include "cmd/zeran/usage.hpp"
#include "engine/settings.hpp"

namespace zeran {
namespace {

// On a parse error the failure is recorded and default Options are returned, so the rest of the
// case still runs against defaults.
Options parsed(const std::vector<std::string_view>& args) {
  auto o = parseOptions(args);
  EXPECT_TRUE(o.has_value());
  return o.value_or(Options{});
}

TEST(SelectValues, PairPrecedence) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view mode;
    std::int32_t words;
    std::string_view passphrase;
  };
  // Per the table, -m wins over --mode in either order and keeps its case; --words wins unless it
  // is 0, then -w is used; --passphrase wins unless empty, then -p is used.
  const Case cases[] = {
      {{"-m", "bip39", "--mode", "zeran"}, "bip39", 0, ""},
      {{"--mode", "bip39", "-m", "zeran"}, "bip39", 0, ""},
      {{"--mode", "bip39", "-m", "BIP39"}, "BIP39", 0, ""},
      {{"--words", "0", "-w", "18"}, "zeran", 18, ""},
      {{"--words", "24", "-w", "18"}, "zeran", 24, ""},
      {{"-p", "short", "--passphrase", "long"}, "zeran", 0, "long"},
      {{"-p", "short", "--passphrase="}, "zeran", 0, "short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Invocation s = selectValues(parsed(c.args));
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.wordCount, c.words);
    EXPECT_EQ(s.passphrase, c.passphrase);
  }
}

TEST(ReadSettings, DebugTrustProxyAndSalt) {
  struct Case {
    std::vector<std::string_view> args;
    bool debug;
    bool trustProxy;
    std::string_view salt;
  };
  // -d turns debugging on even after an explicit --debug=false, and an empty --custom-salt leaves
  // the default salt.
  const Case cases[] = {
      {{}, false, false, kDefaultDerivationSalt},
      {{"-d"}, true, false, kDefaultDerivationSalt},
      {{"--debug=false", "-d"}, true, false, kDefaultDerivationSalt},
      {{"--trust-proxy"}, false, true, kDefaultDerivationSalt},
      {{"--custom-salt", "ANOTHER-SALT-2"}, false, false, "ANOTHER-SALT-2"},
      {{"--custom-salt="}, false, false, kDefaultDerivationSalt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Settings settings = readSettings(parsed(c.args));
    EXPECT_EQ(settings.derivation.debugEnabled, c.debug);
    EXPECT_EQ(settings.trustProxy, c.trustProxy);
    EXPECT_EQ(settings.derivation.derivationSalt, c.salt);
  }
}

TEST(DecideWeb, Cases) {
  struct Case {
    std::vector<std::string_view> args;
    bool serve;
    std::string_view webMode;
    bool invalid = false;
  };
  // The raw arguments are scanned too: "--web" followed by "internal" or "external" sets the mode
  // even after a command or as another option's value, while "-web" or "--web=true" never takes
  // the next word and "generate --web" alone does not serve.
  const Case cases[] = {
      {{"generate"}, false, "internal"},
      {{"--web"}, true, "internal"},
      {{"--web", "external"}, true, "external"},
      {{"--web", "internal"}, true, "internal"},
      {{"-web", "external"}, true, "internal"},
      {{"--web=true", "external"}, true, "internal"},
      {{"generate", "--web", "external"}, true, "external"},
      // The scan sees option values too.
      {{"--passphrase", "--web", "external"}, true, "external"},
      {{"--web", "generate", "--web", "external"}, true, "external"},
      {{"generate", "--web"}, false, "internal"},
      {{"--web-mode", "internal"}, false, "internal"},
      {{"--web", "external", "--web-mode", "internal"}, true, "external"},
      {{"--web", "--web-mode", "external"}, true, "external"},
      {{"--web-mode", "EXTERNAL"}, false, "internal", true},
      {{"--web-mode", "EXTERNAL", "--listen", "0.0.0.0:9990"}, false, "internal", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    WebDecision d = decideWeb(parsed(c.args), c.args);
    EXPECT_EQ(d.invalidWebMode, c.invalid);
    // For an invalid web mode only the flag is checked; serve and webMode are left unasserted.
    if (c.invalid) continue;
    EXPECT_EQ(d.serve, c.serve);
    EXPECT_EQ(d.webMode, c.webMode);
  }
  // --listen alone turns serving on and carries its address, even with a command after it.
  std::vector<std::string_view> listen = {"--listen", "0.0.0.0:9990", "generate"};
  WebDecision d = decideWeb(parsed(listen), listen);
  EXPECT_TRUE(d.serve);
  EXPECT_EQ(d.listenAddress, "0.0.0.0:9990");
}

// The usage text is fixed, not generated from the table: the commands it
// lists and the commands the table dispatches must agree.
TEST(CommandTable, ExactNames) {
  testing::internal::CaptureStdout();
  printUsage();
  const std::string usage = testing::internal::GetCapturedStdout();
  const auto from = usage.find("Commands:\n");
  // The section runs from the heading to the first blank line; the first word of each line after
  // the heading is taken as a command name.
  const auto to = usage.find("\n\n", from);
  ASSERT_NE(from, std::string::npos);
  std::istringstream section(usage.substr(from, to - from));
  std::string line;
  std::getline(section, line);  // the heading
  std::vector<std::string> listed;
  while (std::getline(section, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    listed.push_back(name);
    const Command* command = findCommand(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->name, name);
  }
  // Every listed name has already been found in the table, so equal sizes mean no table command is
  // left out of the usage text.
  EXPECT_EQ(listed.size(), kCommands.size());
  // Lookup is exact: a different case, a prefix, an empty name and a trailing space all miss.
  for (std::string_view name : {"Generate", "gen", "", "help "}) {
    EXPECT_EQ(findCommand(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace zeran
