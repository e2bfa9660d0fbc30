/*
 * Turns the listen address and web mode into the listener's address, falling back to the default
 * port on all interfaces or on loopback.
 */
#include "web/bind_plan.hpp"

namespace zeran {

BindPlan planBind(std::string_view listenAddress, std::string_view webMode, bool trustProxy) {
  BindPlan plan;
  if (!listenAddress.empty()) {
    plan.bindAddress = std::string(listenAddress);
  } else if (webMode == "external") {
    plan.bindAddress = "0.0.0.0:" + std::to_string(kDefaultWebPort);
  } else {
    plan.bindAddress = "127.0.0.1:" + std::to_string(kDefaultWebPort);
    plan.forcedLocalhost = trustProxy;
  }
  return plan;
}

}  // namespace zeran
