#include "web/local_ips.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/lookup_host.hpp"

namespace zeran {
namespace {

// The IPv4 form of an address: IPv4 itself or IPv4 mapped into IPv6.
std::optional<in_addr> ipv4Form(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      in_addr v4{};
      std::memcpy(&v4, v6.s6_addr + 12, 4);
      return v4;
    }
  }
  return std::nullopt;
}

std::optional<in_addr> parseIpv4Form(const std::string& text) {
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return v4;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, v6.s6_addr + 12, 4);
    return v4;
  }
  return std::nullopt;
}

bool isLoopback(in_addr v4) { return (ntohl(v4.s_addr) >> 24) == 127; }

std::string dotted(in_addr v4) {
  std::array<char, INET_ADDRSTRLEN> text{};
  inet_ntop(AF_INET, &v4, text.data(), text.size());
  return text.data();
}

}  // namespace

std::vector<std::string> getLocalIPs() {
  std::vector<std::string> list;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return {"127.0.0.1"};
  for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr) continue;
    auto v4 = ipv4Form(entry->ifa_addr);
    if (v4 && !isLoopback(*v4)) list.push_back(dotted(*v4));
  }
  freeifaddrs(interfaces);

  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) == 0) {
    if (auto resolved = lookupHost(name.data())) {
      for (const std::string& text : *resolved) {
        auto v4 = parseIpv4Form(text);
        if (!v4 || isLoopback(*v4)) continue;
        if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
      }
    }
  }
  if (list.empty()) return {"127.0.0.1"};
  return list;
}

}  // namespace zeran
