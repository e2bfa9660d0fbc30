#pragma once
// Where the server binds and what the banner shows, worked out from the
// command-line settings.
#include <optional>
#include <string>
#include <string_view>

namespace zeran {

inline constexpr int kDefaultWebPort = 9990;

struct BindPlan {
  std::string bindAddress;                  // handed to the listener unchanged
  long long displayPort = kDefaultWebPort;  // only for printed URLs and the browser
  bool external = false;                    // reachable from other machines
  bool forcedLocalhost = false;             // print the trust-proxy loopback line
  // 127.0.0.1 and localhost lead to the server: their URLs are printed.
  bool loopbackUrls = true;
};

BindPlan planBind(std::string_view listenAddress, std::string_view webMode, bool trustProxy);

// host:port split by the usual rules: the port follows the last colon, an
// IPv6 host stands in square brackets. Empty when the text does not split.
struct HostPort {
  std::string host;
  std::string port;
};
std::optional<HostPort> splitHostPort(std::string_view address);

}  // namespace zeran
