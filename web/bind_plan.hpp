#pragma once
// Where the server binds and what the banner shows, worked out from the
// command-line settings.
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

}  // namespace zeran
