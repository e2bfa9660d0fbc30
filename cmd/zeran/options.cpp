#include "cmd/zeran/options.hpp"

#include <array>
#include <cstdio>

#include "engine/hex.hpp"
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

std::unexpected<OptionError> syntaxError(std::string line) {
  return std::unexpected(OptionError{std::move(line)});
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

}  // namespace

std::expected<std::int32_t, std::string> parseInt32(std::string_view text) {
  auto parseError = [] { return std::unexpected(std::string(kParseError)); };
  auto rangeError = [] { return std::unexpected(std::string(kRangeError)); };
  if (text.empty()) return parseError();
  bool negative = false;
  std::string_view s = text;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return parseError();
  const std::string_view unsignedText = s;

  unsigned base = 10;
  if (s[0] == '0') {
    if (s.size() >= 3 && lower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      base = 8;
      s.remove_prefix(1);
    }
  }

  // Digits are taken left to right; an overflow of the unsigned 32-bit range
  // is reported at once, as is a character that is no digit of the base.
  constexpr std::uint64_t maxMagnitude = 0xFFFFFFFFu;
  std::uint64_t n = 0;
  bool underscores = false;
  for (char c : s) {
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
  if (underscores && !underscoresAllowed(unsignedText)) return parseError();

  constexpr std::uint64_t limit = std::uint64_t{1} << 31;
  if (!negative && n >= limit) return rangeError();
  if (negative && n > limit) return rangeError();
  auto value = static_cast<std::int64_t>(n);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::expected<bool, std::string> parseBool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> yes = {"1", "t", "T", "true", "TRUE", "True"};
  static constexpr std::array<std::string_view, 6> no = {"0", "f", "F", "false", "FALSE", "False"};
  for (auto word : yes) {
    if (text == word) return true;
  }
  for (auto word : no) {
    if (text == word) return false;
  }
  return std::unexpected(std::string(kParseError));
}

std::string quoteText(std::string_view text) {
  std::string out = "\"";
  for (const CodePoint point : CodePoints(text)) {
    const char32_t cp = point.value;
    if (cp == U'\uFFFD' && point.length == 1) {
      out += "\\x";
      appendHexByte(out, static_cast<std::uint8_t>(text[point.offset]));
      continue;
    }
    if (cp == U'"' || cp == U'\\') {
      out += '\\';
      out += static_cast<char>(cp);
      continue;
    }
    if (isPrintable(cp)) {
      appendUtf8(out, cp);
      continue;
    }
    switch (cp) {
      case U'\a':
        out += "\\a";
        continue;
      case U'\b':
        out += "\\b";
        continue;
      case U'\f':
        out += "\\f";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\v':
        out += "\\v";
        continue;
      default:
        break;
    }
    char buf[16];
    if (cp < U' ' || cp == U'\x7f') {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
    } else if (cp < 0x10000) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
    } else {
      std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
    }
    out += buf;
  }
  out += '"';
  return out;
}

std::expected<Options, OptionError> parseOptions(std::span<const std::string_view> args) {
  Options options;
  std::size_t next = 0;
  while (next < args.size()) {
    std::string_view arg = args[next];
    if (arg.size() < 2 || arg[0] != '-') break;  // the command, "-" or ""
    std::size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the options and is consumed
        ++next;
        break;
      }
    }
    std::string_view name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return syntaxError("bad flag syntax: " + std::string(arg));
    }
    ++next;

    bool hasValue = false;
    std::string_view value;
    if (auto eq = name.find('=', 1); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }

    const RegisteredOption* registered = findOption(name);
    if (registered == nullptr) {
      return syntaxError("flag provided but not defined: -" + std::string(name));
    }
    if (registered->kind == Kind::boolean) {
      // A boolean takes a value only when it is attached: "--web false"
      // leaves "false" to the positional arguments.
      if (!hasValue) {
        options.*(registered->boolean) = true;
        continue;
      }
      auto parsed = parseBool(value);
      if (!parsed) {
        return syntaxError("invalid boolean value " + quoteText(value) + " for -" +
                           std::string(name) + ": " + parsed.error());
      }
      options.*(registered->boolean) = *parsed;
      continue;
    }
    if (!hasValue) {
      if (next == args.size()) {
        return syntaxError("flag needs an argument: -" + std::string(name));
      }
      value = args[next++];  // taken whatever it looks like, "--words" included
    }
    if (registered->kind == Kind::text) {
      options.*(registered->text) = value;
      continue;
    }
    auto parsed = parseInt32(value);
    if (!parsed) {
      return syntaxError("invalid value " + quoteText(value) + " for flag -" + std::string(name) +
                         ": " + parsed.error());
    }
    options.*(registered->integer) = *parsed;
  }
  options.positional.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  return options;
}

}  // namespace zeran
