#pragma once
// The machine's own IPv4 addresses, for the banner of an external server.
#include <string>
#include <vector>

namespace zeran {

// Non-loopback IPv4 addresses of the network interfaces (every repeat kept),
// then those of the host name's lookup not yet listed; ["127.0.0.1"] when
// there are none. Never empty.
std::vector<std::string> getLocalIPs();

}  // namespace zeran
