#include "web/bind_plan.hpp"

#include <limits>
#include <optional>

#include "web/http_text.hpp"

namespace zeran {
namespace {

// A decimal integer scanned from the start of the text, with an optional
// sign; trailing characters are ignored. Empty when none is there or it
// overflows.
std::optional<long long> scanLeadingInteger(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    const int digit = text[pos] - '0';
    if (value > (std::numeric_limits<long long>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

BindPlan planBind(std::string_view listenAddress, std::string_view webMode, bool trustProxy) {
  BindPlan plan;
  if (!listenAddress.empty()) {
    plan.bindAddress = std::string(listenAddress);
    // Plain substring tests on the whole text, as users read the address.
    plan.external = listenAddress.find("0.0.0.0") != std::string_view::npos ||
                    listenAddress.find("127.0.0.1") == std::string_view::npos;
    if (auto split = splitHostPort(listenAddress); split && split->port) {
      if (auto port = scanLeadingInteger(*split->port)) plan.displayPort = *port;
    }
  } else if (webMode == "external") {
    plan.bindAddress = "0.0.0.0:" + std::to_string(kDefaultWebPort);
    plan.external = true;
  } else {
    plan.bindAddress = "127.0.0.1:" + std::to_string(kDefaultWebPort);
    plan.forcedLocalhost = trustProxy;
  }
  return plan;
}

}  // namespace zeran
