#pragma once
// Where the server binds, worked out from the command-line settings. What
// the banner shows of the address (its port, whether other machines may
// connect, which URLs lead here) is what the listener bound, not this text.
#include <string>
#include <string_view>

namespace zeran {

inline constexpr int kDefaultWebPort = 9990;

struct BindPlan {
  std::string bindAddress;       // handed to the listener unchanged
  bool forcedLocalhost = false;  // print the trust-proxy loopback line
};

BindPlan planBind(std::string_view listenAddress, std::string_view webMode, bool trustProxy);

}  // namespace zeran
