#pragma once
// The connection banner printed when the server starts.
#include <string>
#include <string_view>
#include <vector>

#include "web/bind_plan.hpp"

namespace zeran {

// Says that a browser is opened with a one-time link, lists the access URLs
// that open the page again (the local addresses first when the server is
// reachable from other machines) and, for an external server without a
// proxy in front, the security warning.
void printConnectionBanner(const BindPlan& plan, const std::vector<std::string>& localIPs,
                           std::string_view token, bool trustProxy);

}  // namespace zeran
