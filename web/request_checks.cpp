#include "web/request_checks.hpp"

#include <charconv>
#include <vector>

#include "web/http_text.hpp"

namespace zeran {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> values(const HttpRequest& head, std::string_view name) {
  std::vector<std::string_view> found;
  for (const auto& [key, value] : head.headers) {
    if (equalsIgnoreCase(key, name)) found.emplace_back(value);
  }
  return found;
}

// A Host header's or URL's "host[:port]": a host is named, and a port is
// digits that fit a port number.
std::optional<HostPort> splitAuthority(std::string_view text) {
  auto split = splitHostPort(text);
  if (!split || split->host.empty()) return std::nullopt;
  if (const auto port = split->port;
      port &&
      (port->empty() || port->size() > 5 || port->find_first_not_of("0123456789") != port->npos)) {
    return std::nullopt;
  }
  return split;
}

bool portEquals(std::string_view digits, std::uint16_t port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size() && value == port;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  const auto authority = splitAuthority(host);
  if (!authority) return false;
  return equalsIgnoreCase(authority->host, "localhost") || authority->host == "127.0.0.1" ||
         authority->host == "[::1]";
}

namespace {

bool servedLoopbackHost(std::string_view host, const HeadContext& context) {
  const auto authority = splitAuthority(host);
  if (!authority) return false;
  bool named = isLoopbackHost(host);
  for (const std::string& other : context.otherLoopbackHosts) {
    named = named || equalsIgnoreCase(authority->host, other);
  }
  return named && portEquals(authority->port.value_or("80"), context.port);
}

}  // namespace

bool headRefused(const HttpRequest& head, const HeadContext& context) {
  // A body framed in two ways, or by a coding this server does not decode,
  // would leave the server and a proxy in front of it disagreeing on where
  // the next request starts.
  const auto codings = values(head, "Transfer-Encoding");
  if (!codings.empty()) {
    if (codings.size() > 1 || !equalsIgnoreCase(trimmed(codings.front()), "chunked")) {
      return true;
    }
    if (!values(head, "Content-Length").empty()) return true;
  }

  const auto hosts = values(head, "Host");
  if (hosts.size() > 1) return true;
  if (hosts.empty() && (context.version >= 11 || context.loopbackOnly)) return true;
  const std::string_view host = hosts.empty() ? std::string_view() : trimmed(hosts.front());
  if (!hosts.empty() && context.loopbackOnly && !servedLoopbackHost(host, context)) {
    return true;
  }

  // An absolute target must name this server: its Host, on this port.
  if (const auto url = splitAbsoluteUrl(head.target)) {
    const auto split = splitAuthority(url->authority);
    if (!split || !equalsIgnoreCase(url->authority, host)) return true;
    const std::string_view port = split->port.value_or(url->secure ? "443" : "80");
    if (!portEquals(port, context.port)) return true;
  }
  return false;
}

std::optional<std::string_view> crossSiteProblem(const HttpRequest& head, bool compareOrigin) {
  if (const auto site = head.header("Sec-Fetch-Site")) {
    const std::string_view value = trimmed(*site);
    if (equalsIgnoreCase(value, "cross-site") || equalsIgnoreCase(value, "same-site")) {
      return "call from another site";
    }
  }
  const auto origin = head.header("Origin");
  if (!origin || !compareOrigin) return std::nullopt;
  // The scheme is not compared: behind a proxy that ends TLS the page's
  // origin is https while this server speaks plain HTTP.
  // An origin is a scheme and an authority, nothing after them.
  const auto url = splitAbsoluteUrl(trimmed(*origin));
  const auto host = head.header("Host");
  if (!url || !url->rest.empty() || !host || !splitAuthority(url->authority) ||
      !equalsIgnoreCase(url->authority, trimmed(*host))) {
    return "call from another origin";
  }
  return std::nullopt;
}

}  // namespace zeran
