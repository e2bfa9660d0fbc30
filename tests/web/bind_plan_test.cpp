#include "web/bind_plan.hpp"

#include <gtest/gtest.h>

namespace zeran {
namespace {

TEST(PlanBind, AddressPortAndExternalFlag) {
  struct Case {
    std::string listen;
    std::string mode;
    bool trustProxy;
    std::string bind;
    long long port;
    bool external;
    bool forcedLocalhost;
  };
  const Case cases[] = {
      {"", "internal", false, "127.0.0.1:9990", 9990, false, false},
      {"", "internal", true, "127.0.0.1:9990", 9990, false, true},
      {"", "external", false, "0.0.0.0:9990", 9990, true, false},
      {"", "external", true, "0.0.0.0:9990", 9990, true, false},
      {"127.0.0.1:8080", "internal", false, "127.0.0.1:8080", 8080, false, false},
      {"127.0.0.1:8080", "external", true, "127.0.0.1:8080", 8080, false, false},
      // Plain substring tests: anything without 127.0.0.1 counts as external.
      {"localhost:8081", "internal", false, "localhost:8081", 8081, true, false},
      {"[::1]:8082", "internal", false, "[::1]:8082", 8082, true, false},
      {"192.168.1.5:7000", "internal", false, "192.168.1.5:7000", 7000, true, false},
      {"0.0.0.0", "internal", false, "0.0.0.0", 9990, true, false},
      {"0.0.0.0:127.0.0.1", "internal", false, "0.0.0.0:127.0.0.1", 127, true, false},
      // The display port is the number the port part starts with.
      {"127.0.0.1:80abc", "internal", false, "127.0.0.1:80abc", 80, false, false},
      {"127.0.0.1:abc", "internal", false, "127.0.0.1:abc", 9990, false, false},
      {"127.0.0.1:", "internal", false, "127.0.0.1:", 9990, false, false},
      {":8083", "internal", false, ":8083", 8083, true, false},
      {"::1:8084", "internal", false, "::1:8084", 9990, true, false},
      {"[::1]8085", "internal", false, "[::1]8085", 9990, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listen + " " + c.mode);
    const BindPlan plan = planBind(c.listen, c.mode, c.trustProxy);
    EXPECT_EQ(plan.bindAddress, c.bind);
    EXPECT_EQ(plan.displayPort, c.port);
    EXPECT_EQ(plan.external, c.external);
    EXPECT_EQ(plan.forcedLocalhost, c.forcedLocalhost);
  }
}

}  // namespace
}  // namespace zeran
