#include "web/listener.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/v6_only.hpp>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "web/http_text.hpp"

namespace zeran {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

Result<tcp::endpoint> resolveBindAddress(std::string_view address) {
  const std::string prefix = "listen tcp " + std::string(address) + ": ";
  const auto split = splitHostPort(address);
  if (!split || !split->port) {
    if (address.find(':') == std::string_view::npos) {
      return fail(prefix + "address " + std::string(address) + ": missing port in address");
    }
    return fail(prefix + "address " + std::string(address) + ": invalid address");
  }
  const std::string hostText(split->address());
  const std::string portText(*split->port);
  const bool numericPort =
      !portText.empty() && portText.find_first_not_of("0123456789") == std::string::npos;
  if (numericPort && (portText.size() > 5 || std::stoul(portText) > 65535)) {
    return fail(prefix + "address " + std::string(address) + ": invalid port");
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const char* host = hostText.empty() ? nullptr : hostText.c_str();
  const char* port = portText.empty() ? "0" : portText.c_str();
  if (int rc = getaddrinfo(host, port, &hints, &found); rc != 0) {
    return fail(prefix + "lookup " + hostText + ": " + lowerFirst(gai_strerror(rc)));
  }
  // IPv4 first, as for a plain host name most users mean it.
  const addrinfo* chosen = nullptr;
  for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET) {
      chosen = ai;
      break;
    }
    if (chosen == nullptr && ai->ai_family == AF_INET6) chosen = ai;
  }
  if (chosen == nullptr) {
    freeaddrinfo(found);
    return fail(prefix + "no suitable address");
  }
  tcp::endpoint endpoint;
  std::memcpy(endpoint.data(), chosen->ai_addr, chosen->ai_addrlen);
  endpoint.resize(chosen->ai_addrlen);
  freeaddrinfo(found);
  return endpoint;
}

std::string endpointText(const tcp::endpoint& endpoint) {
  const std::string host = endpoint.address().to_string();
  return (endpoint.address().is_v6() ? "[" + host + "]" : host) + ":" +
         std::to_string(endpoint.port());
}

bool isV4Loopback(const net::ip::address& address) {
  return address.is_v4() && address.to_v4() == net::ip::address_v4::loopback();
}

// The loopback address of the other family, which "localhost" may name as
// well; the IPv4 wildcard covers 127.0.0.1 but not [::1]. Another loopback
// address (127.0.0.2) has none: the user chose it to keep off the usual ones.
std::optional<tcp::endpoint> companionOf(const tcp::endpoint& primary, std::uint16_t port) {
  const net::ip::address address = primary.address();
  if (isV4Loopback(address) || (address.is_v4() && address.is_unspecified())) {
    return tcp::endpoint(net::ip::address_v6::loopback(), port);
  }
  if (address.is_v6() && address.is_loopback()) {
    return tcp::endpoint(net::ip::address_v4::loopback(), port);
  }
  return std::nullopt;
}

std::string urlHost(const net::ip::address& address) {
  return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

// One listening socket; `step` names the call that failed. The socket is
// made here rather than by the I/O library so that it is close-on-exec
// from the start: a browser started later must not inherit the port.
tcp::acceptor openAcceptor(net::io_context& io, const tcp::endpoint& endpoint, error_code& ec,
                           std::string& step) {
  tcp::acceptor acceptor(io);
  step = "socket";
  const int fd = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    ec = error_code(errno, net::error::get_system_category());
    return acceptor;
  }
  acceptor.assign(endpoint.protocol(), fd, ec);
  if (ec) {
    ::close(fd);
    return acceptor;
  }
  acceptor.set_option(net::socket_base::reuse_address(true), ec);
  // The IPv6 wildcard takes IPv4 connections as well, so that its URLs
  // with 127.0.0.1 and the machine's IPv4 addresses reach this server.
  if (endpoint.address().is_v6()) {
    acceptor.set_option(net::ip::v6_only(!endpoint.address().is_unspecified()), ec);
  }
  step = "bind";
  acceptor.bind(endpoint, ec);
  if (ec) return acceptor;
  step = "listen";
  acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return acceptor;
  acceptor.native_non_blocking(true, ec);
  return acceptor;
}

bool systemLacks(const error_code& ec) {
  return ec == net::error::address_family_not_supported || ec == std::errc::address_not_available;
}

Listening listeningOn(const net::ip::address& address, std::uint16_t port, bool withCompanion) {
  Listening listening;
  listening.port = port;
  listening.wildcard = address.is_unspecified();
  listening.external = !address.is_loopback();
  // 127.0.0.1 is bound (or covered by a wildcard), and so is [::1] unless
  // the system has no IPv6.
  listening.loopback = listening.wildcard || withCompanion;
  listening.boundHost = urlHost(address);
  listening.browserHost = listening.loopback ? "127.0.0.1" : listening.boundHost;
  return listening;
}

}  // namespace

Result<Listening> openListeners(net::io_context& io, std::string_view bindAddress,
                                std::vector<tcp::acceptor>& acceptors) {
  auto endpoint = resolveBindAddress(bindAddress);
  if (!endpoint) return std::unexpected(endpoint.error());
  const std::string prefix = "listen tcp " + std::string(bindAddress) + ": ";
  // With port 0 the companion may find the picked port taken; pick again.
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    acceptors.clear();
    error_code ec;
    std::string step;
    tcp::acceptor primary = openAcceptor(io, *endpoint, ec, step);
    if (ec) return fail(prefix + step + ": " + lowerFirst(ec.message()));
    const std::uint16_t port = primary.local_endpoint().port();
    acceptors.push_back(std::move(primary));
    const auto companion = companionOf(*endpoint, port);
    if (companion) {
      tcp::acceptor second = openAcceptor(io, *companion, ec, step);
      if (!ec) {
        acceptors.push_back(std::move(second));
      } else if (!systemLacks(ec)) {
        if (endpoint->port() == 0 && ec == net::error::address_in_use && attempt < kAttempts) {
          continue;
        }
        acceptors.clear();
        return fail("listen tcp " + endpointText(*companion) + ": " + step + ": " +
                    lowerFirst(ec.message()));
      }
    }
    return listeningOn(endpoint->address(), port, companion.has_value());
  }
}

}  // namespace zeran
