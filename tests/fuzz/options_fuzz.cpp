// The option parser: arguments are the input split at NUL bytes. An accepted
// command line must be one the program can represent: every text value points
// into the arguments, the same arguments parse the same way, and a number it
// took reads back to itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/zeran/options.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

bool pointsInto(std::string_view value, const std::vector<std::string_view>& args) {
  if (value.empty()) return true;
  for (auto arg : args) {
    if (value.data() >= arg.data() && value.data() + value.size() <= arg.data() + arg.size()) {
      return true;
    }
  }
  return false;
}

bool isDefault(std::string_view value) { return value == "zeran" || value == "internal"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\0') {
      if (i > start || i < input.size()) args.emplace_back(input.data() + start, i - start);
      start = i + 1;
    }
  }

  auto first = zeran::parseOptions(args);
  auto second = zeran::parseOptions(args);
  FUZZ_CHECK(first.has_value() == second.has_value());
  if (!first) {
    FUZZ_CHECK(!first.error().message().empty());
    // The line names the argument as given (a name or a syntax error shows
    // it raw); a line break in it can only come from the arguments.
    if (input.find('\n') == std::string::npos) {
      FUZZ_CHECK(first.error().message().find('\n') == std::string::npos);
    }
    return 0;
  }
  const auto& o = *first;
  FUZZ_CHECK(o.words == second->words && o.w == second->w && o.stretch == second->stretch);
  FUZZ_CHECK(o.positional.size() == second->positional.size());
  for (auto value : {o.mode, o.m, o.passphrase, o.p, o.customSalt, o.listen, o.webMode}) {
    FUZZ_CHECK(isDefault(value) || pointsInto(value, args));
  }
  for (auto value : o.positional) FUZZ_CHECK(pointsInto(value, args));

  // The numbers an option may carry read back through their decimal form.
  for (auto arg : args) {
    auto number = zeran::parseInt32(arg);
    if (number) {
      auto again = zeran::parseInt32(std::to_string(*number));
      FUZZ_CHECK(again && *again == *number);
    }
    // The error line quotes arguments: nothing in it may steer a terminal.
    const std::string quoted = zeran::quoteText(arg);
    for (char c : quoted) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  }
  return 0;
}
