#include "web/bind_plan.hpp"

#include <gtest/gtest.h>

namespace zeran {
namespace {

// An address given with --listen goes to the listener as typed, whatever the
// mode; the loopback line of a proxy setup only belongs to the default
// loopback address, never to one the user chose.
TEST(PlanBind, AddressAndForcedLocalhostLine) {
  struct Case {
    std::string listen;
    std::string mode;
    bool trustProxy;
    std::string bind;
    bool forcedLocalhost;
  };
  const Case cases[] = {
      {"", "internal", false, "127.0.0.1:9990", false},
      {"", "internal", true, "127.0.0.1:9990", true},
      {"", "external", false, "0.0.0.0:9990", false},
      {"", "external", true, "0.0.0.0:9990", false},
      {"127.0.0.1:8080", "internal", false, "127.0.0.1:8080", false},
      {"127.0.0.1:8080", "internal", true, "127.0.0.1:8080", false},
      {"127.0.0.1:8080", "external", true, "127.0.0.1:8080", false},
      {"[::1]:8082", "internal", true, "[::1]:8082", false},
      {"0.0.0.0", "internal", false, "0.0.0.0", false},
      {"127.0.0.1:80abc", "internal", false, "127.0.0.1:80abc", false},
      {":8083", "internal", false, ":8083", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listen + " " + c.mode + (c.trustProxy ? " trust-proxy" : ""));
    const BindPlan plan = planBind(c.listen, c.mode, c.trustProxy);
    EXPECT_EQ(plan.bindAddress, c.bind);
    EXPECT_EQ(plan.forcedLocalhost, c.forcedLocalhost);
  }
}

}  // namespace
}  // namespace zeran
