#include "cmd/zeran/entry.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "cmd/zeran/commands.hpp"

namespace zeran {
namespace {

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
    Selection s = selectValues(parsed(c.args));
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.wordCount, c.words);
    EXPECT_EQ(s.passphrase, c.passphrase);
  }
  Selection debug = selectValues(parsed({"-d"}));
  EXPECT_TRUE(debug.debug);
}

TEST(DecideWeb, Cases) {
  struct Case {
    std::vector<std::string_view> args;
    bool serve;
    std::string_view webMode;
    bool invalid = false;
  };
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
    if (c.invalid) continue;
    EXPECT_EQ(d.serve, c.serve);
    EXPECT_EQ(d.webMode, c.webMode);
  }
  std::vector<std::string_view> listen = {"--listen", "0.0.0.0:9990", "generate"};
  WebDecision d = decideWeb(parsed(listen), listen);
  EXPECT_TRUE(d.serve);
  EXPECT_EQ(d.listenAddress, "0.0.0.0:9990");
}

TEST(CommandTable, ExactNames) {
  for (std::string_view name : {"generate", "derive", "verify", "validate", "help"}) {
    const Command* command = findCommand(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->name, name);
  }
  for (std::string_view name : {"Generate", "gen", "", "help "}) {
    EXPECT_EQ(findCommand(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace zeran
