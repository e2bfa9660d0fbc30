#pragma once
// The command line's options and their parser. The parser is a pure function
// so that every rule of the syntax can be tested without a process.
//
// Syntax: one or two leading dashes; a value attached with "=" or given as the
// next argument; a boolean takes a value only when attached; parsing stops at
// the first argument that is not an option (a lone "-" included) or after
// "--", which is consumed; an option given twice keeps its last value.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/quote.hpp"  // quoteText, for the messages that quote a value
#include "engine/error.hpp"

namespace zeran {

// Text values point into the arguments given to parseOptions (a passphrase
// given on the command line is never copied).
struct Options {
  std::string_view mode = "zeran";
  std::string_view m = "zeran";
  std::int32_t words = 0;
  std::int32_t w = 0;
  std::string_view passphrase;
  std::string_view p;
  std::string_view customSalt;
  bool debug = false;
  bool d = false;
  std::string_view listen;
  bool trustProxy = false;
  std::int32_t stretch = 0;
  bool help = false;
  bool h = false;
  bool web = false;
  std::string_view webMode = "internal";
  bool version = false;
  // Everything from the first non-option on; the first is the command.
  std::vector<std::string_view> positional;
};

// A syntax error's message is the one line (without its newline) written to
// standard error before the usage text; a value that does not parse wraps the
// error of parseInt32 or parseBool.
Result<Options> parseOptions(std::span<const std::string_view> args);

// A signed 32-bit integer in decimal, or with a base prefix 0x, 0o, 0b (a
// leading 0 alone means octal); an optional sign; underscores only between
// digits or after a base prefix. The error is "parse error" or
// "value out of range".
Result<std::int32_t> parseInt32(std::string_view text);

// One of 1 t T true TRUE True 0 f F false FALSE False; else "parse error".
Result<bool> parseBool(std::string_view text);

}  // namespace zeran
