#pragma once
// The connection banner printed when the server starts.
#include <string>
#include <string_view>
#include <vector>

#include "web/http_server.hpp"

namespace zeran {

// Says that a browser is opened with a one-time link, lists the access URLs
// that open the page again (the local addresses first when the server is
// reachable from other machines) and, for an external server without a
// proxy in front, the security warning. The port, the loopback URLs and the
// warning follow what was bound; `bindAddress` is the address as given.
void printConnectionBanner(std::string_view bindAddress, const Listening& listening,
                           const std::vector<std::string>& localIPs, std::string_view token,
                           bool trustProxy);

}  // namespace zeran
