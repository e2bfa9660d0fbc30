#include "cmd/zeran/options.hpp"

#include <array>
#include <cstdio>
#include <optional>

#include "console/quote.hpp"
#include "engine/unicode.hpp"

namespace zeran {

namespace {

enum class Kind { text, integer, boolean };

struct RegisteredOption {
  std::string_view name;
  Kind kind;
  std::string_view Options::*text = nullptr;
  std::int32_t Options::*integer = nullptr;
  bool Options::*boolean = nullptr;
};

constexpr RegisteredOption textOption(std::string_view name, std::string_view Options::*field) {
  return {name, Kind::text, field, nullptr, nullptr};
}
constexpr RegisteredOption intOption(std::string_view name, std::int32_t Options::*field) {
  return {name, Kind::integer, nullptr, field, nullptr};
}
constexpr RegisteredOption boolOption(std::string_view name, bool Options::*field) {
  return {name, Kind::boolean, nullptr, nullptr, field};
}

// No help texts: the usage text is fixed, never generated from this table.
constexpr std::array kOptions = {
    textOption("mode", &Options::mode),
    textOption("m", &Options::m),
    intOption("words", &Options::words),
    intOption("w", &Options::w),
    textOption("passphrase", &Options::passphrase),
    textOption("p", &Options::p),
    textOption("custom-salt", &Options::customSalt),
    boolOption("debug", &Options::debug),
    boolOption("d", &Options::d),
    textOption("listen", &Options::listen),
    boolOption("trust-proxy", &Options::trustProxy),
    intOption("stretch", &Options::stretch),
    boolOption("help", &Options::help),
    boolOption("h", &Options::h),
    boolOption("web", &Options::web),
    textOption("web-mode", &Options::webMode),
    boolOption("version", &Options::version),
};

const RegisteredOption* findOption(std::string_view name) {
  for (const auto& registered : kOptions) {
    if (registered.name == name) return &registered;
  }
  return nullptr;
}

char lower(char c) { return static_cast<char>(c | 0x20); }

// Underscores must stand between digits, or between a base prefix and a
// digit; the text has no sign here.
bool underscoresAllowed(std::string_view s) {
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
  std::size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

constexpr std::string_view kParseError = "parse error";
constexpr std::string_view kRangeError = "value out of range";

struct Digits {
  unsigned base = 10;
  std::string_view digits;
};

// "0x1F" is base 16 with digits "1F"; a leading 0 alone means octal.
Digits splitBasePrefix(std::string_view s) {
  if (s[0] != '0') return {10, s};
  if (s.size() >= 3) {
    switch (lower(s[1])) {
      case 'b':
        return {2, s.substr(2)};
      case 'o':
        return {8, s.substr(2)};
      case 'x':
        return {16, s.substr(2)};
      default:
        break;
    }
  }
  return {8, s.substr(1)};
}

// "--name=value" or "-name": the name and the value when one is attached.
struct Flag {
  std::string_view name;
  std::optional<std::string_view> value;
};

Result<Flag> splitFlag(std::string_view arg) {
  std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return fail("bad flag syntax: " + std::string(arg));
  }
  if (auto eq = name.find('=', 1); eq != std::string_view::npos) {
    return Flag{name.substr(0, eq), name.substr(eq + 1)};
  }
  return Flag{name, std::nullopt};
}

MaybeError storeValue(Options& options, const RegisteredOption& registered, std::string_view name,
                      std::string_view value) {
  switch (registered.kind) {
    case Kind::text:
      options.*(registered.text) = value;
      return std::nullopt;
    case Kind::boolean: {
      auto parsed = parseBool(value);
      if (!parsed) {
        return Error::wrap(
            "invalid boolean value " + quoteText(value) + " for -" + std::string(name),
            parsed.error());
      }
      options.*(registered.boolean) = *parsed;
      return std::nullopt;
    }
    case Kind::integer: {
      auto parsed = parseInt32(value);
      if (!parsed) {
        return Error::wrap("invalid value " + quoteText(value) + " for flag -" + std::string(name),
                           parsed.error());
      }
      options.*(registered.integer) = *parsed;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<std::int32_t> parseInt32(std::string_view text) {
  auto parseError = [] { return fail(std::string(kParseError)); };
  auto rangeError = [] { return fail(std::string(kRangeError)); };
  bool negative = false;
  std::string_view s = text;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return parseError();
  const auto [base, digits] = splitBasePrefix(s);

  // Digits are taken left to right; an overflow of the unsigned 32-bit range
  // is reported at once, as is a character that is no digit of the base.
  constexpr std::uint64_t maxMagnitude = 0xFFFFFFFFu;
  std::uint64_t n = 0;
  bool underscores = false;
  for (char c : digits) {
    unsigned digit = 0;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      digit = static_cast<unsigned>(lower(c) - 'a') + 10;
    } else {
      return parseError();
    }
    if (digit >= base) return parseError();
    n = n * base + digit;
    if (n > maxMagnitude) return rangeError();
  }
  if (underscores && !underscoresAllowed(s)) return parseError();

  constexpr std::uint64_t limit = std::uint64_t{1} << 31;
  if (!negative && n >= limit) return rangeError();
  if (negative && n > limit) return rangeError();
  auto value = static_cast<std::int64_t>(n);
  return static_cast<std::int32_t>(negative ? -value : value);
}

Result<bool> parseBool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> yes = {"1", "t", "T", "true", "TRUE", "True"};
  static constexpr std::array<std::string_view, 6> no = {"0", "f", "F", "false", "FALSE", "False"};
  for (auto word : yes) {
    if (text == word) return true;
  }
  for (auto word : no) {
    if (text == word) return false;
  }
  return fail(std::string(kParseError));
}

Result<Options> parseOptions(std::span<const std::string_view> args) {
  Options options;
  std::size_t next = 0;
  while (next < args.size()) {
    const std::string_view arg = args[next];
    if (arg.size() < 2 || arg[0] != '-') break;  // the command, "-" or ""
    ++next;
    if (arg == "--") break;  // ends the options and is consumed
    auto flag = splitFlag(arg);
    if (!flag) return std::unexpected(flag.error());
    const RegisteredOption* registered = findOption(flag->name);
    if (registered == nullptr) {
      return fail("flag provided but not defined: -" + std::string(flag->name));
    }
    if (!flag->value && registered->kind == Kind::boolean) {
      // A boolean takes a value only when it is attached: "--web false"
      // leaves "false" to the positional arguments.
      options.*(registered->boolean) = true;
      continue;
    }
    if (!flag->value) {
      if (next == args.size()) return fail("flag needs an argument: -" + std::string(flag->name));
      flag->value = args[next++];  // taken whatever it looks like, "--words" included
    }
    if (auto err = storeValue(options, *registered, flag->name, *flag->value)) {
      return std::unexpected(std::move(*err));
    }
  }
  options.positional.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  return options;
}

}  // namespace zeran
