/*
 * Pins parseOptions, parseInt32, parseBool, quoteText and shownSafely by their exact output.
 * Syntax errors are checked by their whole message, which always names the option behind a single
 * dash however many were typed. Successful parses are reduced by changed to one line listing only
 * the options that differ from a default Options, then the positional arguments, so each case
 * states its whole expected result. The last two tests cover how typed text is written back into
 * messages without letting it act on a terminal.
 */
#include "cmd/zeran/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeran {
namespace {

struct ErrorCase {
  std::vector<std::string_view> args;
  const char* line;
};

// Values are parsed strictly: "--stretch" rejects a leading space, a trailing tab, an empty value
// and "08", whose leading zero makes it octal with a digit octal lacks.
TEST(ParseOptions, SyntaxErrors) {
  const ErrorCase cases[] = {
      {{"--nope"}, "flag provided but not defined: -nope"},
      {{"-nope=1"}, "flag provided but not defined: -nope"},
      {{"--Mode", "bip39"}, "flag provided but not defined: -Mode"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"--mode"}, "flag needs an argument: -mode"},
      {{"-w"}, "flag needs an argument: -w"},
      {{"--words", "abc", "generate"}, "invalid value \"abc\" for flag -words: parse error"},
      {{"--words=2147483648"}, "invalid value \"2147483648\" for flag -words: value out of range"},
      {{"-w", "-2147483649"}, "invalid value \"-2147483649\" for flag -w: value out of range"},
      {{"--stretch", " 5"}, "invalid value \" 5\" for flag -stretch: parse error"},
      {{"--stretch", "08"}, "invalid value \"08\" for flag -stretch: parse error"},
      {{"--stretch", ""}, "invalid value \"\" for flag -stretch: parse error"},
      {{"--stretch", "1\t"}, "invalid value \"1\\t\" for flag -stretch: parse error"},
      {{"--web=yes"}, "invalid boolean value \"yes\" for -web: parse error"},
      {{"--debug="}, "invalid boolean value \"\" for -debug: parse error"},
      // Help is honoured only once the whole line parses.
      {{"-h", "--bogus"}, "flag provided but not defined: -bogus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case holds one fault, so the message compared is that of the first bad argument; "-h"
    // does not short-cut parsing, as the last case shows.
    auto parsed = parseOptions(c.args);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message(), c.line);
  }
}

// The options that differ from their defaults, then "|" and the positional
// arguments in brackets: one line that a case can state whole.
std::string changed(const Options& o) {
  // A default-constructed Options is the baseline; boolean fields pass through number, so a set
  // flag prints as 1.
  const Options d;
  std::string out;
  auto text = [&](const char* name, std::string_view value, std::string_view fallback) {
    if (value != fallback) out += std::string(name) + "=" + std::string(value) + " ";
  };
  auto number = [&](const char* name, std::int32_t value, std::int32_t fallback) {
    if (value != fallback) out += std::string(name) + "=" + std::to_string(value) + " ";
  };
  text("mode", o.mode, d.mode);
  text("m", o.m, d.m);
  number("words", o.words, d.words);
  number("w", o.w, d.w);
  text("passphrase", o.passphrase, d.passphrase);
  text("p", o.p, d.p);
  text("customSalt", o.customSalt, d.customSalt);
  number("debug", o.debug, d.debug);
  number("d", o.d, d.d);
  text("listen", o.listen, d.listen);
  number("trustProxy", o.trustProxy, d.trustProxy);
  number("stretch", o.stretch, d.stretch);
  number("help", o.help, d.help);
  number("h", o.h, d.h);
  number("web", o.web, d.web);
  text("webMode", o.webMode, d.webMode);
  number("version", o.version, d.version);
  out += "|";
  // Brackets make an empty argument visible as "[]".
  for (std::string_view arg : o.positional) out += " [" + std::string(arg) + "]";
  return out;
}

TEST(ParseOptions, ValuesAndStops) {
  struct Case {
    std::vector<std::string_view> args;
    const char* want;
  };
  // Attached false values such as "--web=false" or "--help=0" leave the field at its default and
  // so print nothing, and "-web=f" after "--web" puts it back.
  const Case cases[] = {
      {{"-m", "bip39", "--words=24", "-p", "pass phrase", "--debug", "generate"},
       "m=bip39 words=24 p=pass phrase debug=1 | [generate]"},
      // a value that starts with a dash is still the value
      {{"--mode", "--words"}, "mode=--words |"},
      // a bare boolean takes no following value
      {{"--web", "false"}, "web=1 | [false]"},
      // attached boolean values
      {{"--web=false", "-d=T", "--help=0"}, "d=1 |"},
      {{"--web", "-web=f"}, "|"},
      // options after the command are positional
      {{"generate", "--mode", "bip39"}, "| [generate] [--mode] [bip39]"},
      // "--" is consumed and ends the options
      {{"-d", "--", "-m", "bip39"}, "d=1 | [-m] [bip39]"},
      // a lone "-" and an empty argument are positional
      {{"-", "-d"}, "| [-] [-d]"},
      {{"", "x"}, "| [] [x]"},
      // the last value wins; "=" splits at the first "="
      {{"--words", "9", "-words=18", "--custom-salt=a=b"}, "words=18 customSalt=a=b |"},
      {{"--custom-salt=a=b", "--custom-salt="}, "|"},
      // -h with a valid line after it parses
      {{"-h", "generate"}, "h=1 | [generate]"},
      {{"-version"}, "version=1 |"},
      {{"--version=false", "derive"}, "| [derive]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto o = parseOptions(c.args);
    ASSERT_TRUE(o) << o.error().message();
    EXPECT_EQ(changed(*o), c.want);
  }
}

struct IntCase {
  const char* text;
  std::int32_t value;
  const char* error;  // nullptr when the text parses
};

TEST(ParseInt32, Literals) {
  // Accepted forms are a sign, prefixes 0x, 0X, 0o and 0b, a bare leading zero for octal, and
  // single underscores between digits, even right after a prefix or leading zero ("0_7" is octal
  // 7); underscores at either end or doubled are rejected.
  const IntCase cases[] = {
      {"0", 0, nullptr},
      {"27", 27, nullptr},
      {"+27", 27, nullptr},
      {"-27", -27, nullptr},
      {"0x1F", 31, nullptr},
      {"0X1f", 31, nullptr},
      {"0o17", 15, nullptr},
      {"017", 15, nullptr},
      {"0b101", 5, nullptr},
      {"-0x10", -16, nullptr},
      {"1_000", 1000, nullptr},
      {"0x_12", 18, nullptr},
      {"0_7", 7, nullptr},
      {"2147483647", 2147483647, nullptr},
      {"-2147483648", INT32_MIN, nullptr},
      {"2147483648", 0, "value out of range"},
      {"-2147483649", 0, "value out of range"},
      {"0xFFFFFFFF", 0, "value out of range"},
      {"99999999999", 0, "value out of range"},
      {"", 0, "parse error"},
      {"+", 0, "parse error"},
      {"-", 0, "parse error"},
      {"+-5", 0, "parse error"},
      {" 5", 0, "parse error"},
      {"5 ", 0, "parse error"},
      {"08", 0, "parse error"},
      {"0x", 0, "parse error"},
      {"0b2", 0, "parse error"},
      {"1e3", 0, "parse error"},
      {"_12", 0, "parse error"},
      {"12_", 0, "parse error"},
      {"1__2", 0, "parse error"},
      {"0x12_", 0, "parse error"},
      {"١٢", 0, "parse error"},  // Arabic-Indic digits are not digits here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parseInt32(c.text);
    // A null error marks a case that must parse; otherwise the message must match exactly.
    if (c.error) {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().message(), c.error);
    } else {
      ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
      EXPECT_EQ(*parsed, c.value);
    }
  }
}

TEST(ParseBool, AcceptedWords) {
  for (const char* yes : {"1", "t", "T", "true", "TRUE", "True"}) EXPECT_EQ(parseBool(yes), true);
  for (const char* no : {"0", "f", "F", "false", "FALSE", "False"}) EXPECT_EQ(parseBool(no), false);
  // Only the spellings 1, t, T, true, TRUE and True and their false counterparts are accepted;
  // mixed case such as "tRUE", leading spaces and other words are not.
  for (const char* bad : {"", "yes", "tRUE", "2", " true"}) EXPECT_FALSE(parseBool(bad)) << bad;
}

TEST(QuoteText, Escapes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"abc", "\"abc\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there", "\"tab\\there\""},
      {"line\n", "\"line\\n\""},
      {"\x1b[0m", "\"\\x1b[0m\""},
      {"\x7f", "\"\\x7f\""},
      {"caf\xc3\xa9 \xe2\x9c\x85", "\"café ✅\""},
      {"nb\xc2\xa0sp", "\"nb\\u00a0sp\""},
      {"\xe2\x80\x8b", "\"\\u200b\""},          // zero-width space (format)
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},  // language tag (format)
      {"bad\xff", "\"bad\\xff\""},              // invalid UTF-8
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(quoteText(in), want);
  }
}

// Typed text written back in a message: as typed when it is all printable,
// quoted as soon as one character could act on the terminal.
TEST(ShownSafelyTest, QuotesOnlyWhatCouldActOnTheTerminal) {
  // Fully printable text comes back unchanged, double quotes included; one control or invalid byte
  // turns the whole text into the quoted, escaped form, where BEL shows as \a.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"bogus", "bogus"},           {"caf\xc3\xa9 \xe2\x9c\x85", "café ✅"},
      {"say \"hi\"", "say \"hi\""}, {"\x1b]0;pwned\x07", "\"\\x1b]0;pwned\\a\""},
      {"x\ry", "\"x\\ry\""},        {"bad\xff", "\"bad\\xff\""},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(shownSafely(in), want);
  }
}

}  // namespace
}  // namespace zeran
