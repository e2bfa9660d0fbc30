#pragma once
// The pieces of HTTP text that more than one check reads: names compared
// without regard to case, "host:port", and the scheme and authority of an
// absolute URL. Each is read here once, so that the router, the head checks
// and the listener cannot disagree on what a client or a user wrote.
#include <optional>
#include <string_view>

namespace zeran {

// ASCII letters compared without regard to case (header names, schemes,
// host names, tokens such as "chunked").
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool containsIgnoreCase(std::string_view text, std::string_view part);

// The value of one hexadecimal digit in either case; -1 for any other
// character.
int hexDigitValue(char c);

// "host", "host:port", "[v6]" or "[v6]:port". An IPv6 host stands in
// square brackets, and a bracket anywhere else, or a colon in the port or in
// a host without brackets, does not split. The host and the port may be
// empty; callers say whether that will do.
struct HostPort {
  std::string_view host;  // as written: "[::1]" keeps its brackets
  std::optional<std::string_view> port;

  // The host without its brackets, as an address lookup takes it.
  std::string_view address() const;
};
std::optional<HostPort> splitHostPort(std::string_view text);

// An absolute URL of this server's schemes, "http" or "https" in any letter
// case: "HTTP://Host:80/a?b".
struct AbsoluteUrl {
  bool secure = false;         // https
  std::string_view authority;  // up to the first "/", "?" or "#"
  std::string_view rest;       // the path and what follows it, maybe empty
};
std::optional<AbsoluteUrl> splitAbsoluteUrl(std::string_view text);

}  // namespace zeran
