/*
 * Compares text by ASCII case only and splits a host:port text or an absolute http(s) URL into its
 * parts. Each splitter gives nothing when the text does not have the expected form.
 */
#include "web/http_text.hpp"

#include <algorithm>

namespace zeran {
namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Every byte compared, NUL included, and no locale consulted: two texts a
// client sent are the same only if they are the same but for ASCII case.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool containsIgnoreCase(std::string_view text, std::string_view part) {
  // An empty part matches at i = 0, so it is always found.
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (equalsIgnoreCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any other character, including one outside ASCII, gives -1, which callers treat as a bad
  // escape.
  return -1;
}

std::string_view HostPort::address() const {
  // "[::1]" gives "::1": the first and last characters are dropped.
  if (host.size() >= 2 && host.front() == '[') return host.substr(1, host.size() - 2);
  return host;
}

std::optional<HostPort> splitHostPort(std::string_view text) {
  HostPort split;
  std::size_t hostEnd = 0;
  if (text.starts_with('[')) {
    hostEnd = text.find(']');
    if (hostEnd == std::string_view::npos) return std::nullopt;
    ++hostEnd;
    // hostEnd is now one past ']'. For "[::1]:80", ']' is at 4, hostEnd is 5, and the inside is
    // substr(1, 3) = "::1".
    if (text.substr(1, hostEnd - 2).find('[') != std::string_view::npos) return std::nullopt;
  } else {
    // With no ':', find gives npos and the whole text is the host.
    hostEnd = std::min(text.find(':'), text.size());
    if (text.substr(0, hostEnd).find_first_of("[]") != std::string_view::npos) {
      return std::nullopt;
    }
  }
  split.host = text.substr(0, hostEnd);
  if (hostEnd < text.size()) {
    // Text such as "[::1]x" is refused.
    if (text[hostEnd] != ':') return std::nullopt;
    const std::string_view port = text.substr(hostEnd + 1);
    // "a:1:2" is refused. "host:" gives an empty port.
    if (port.find_first_of(":[]") != std::string_view::npos) return std::nullopt;
    split.port = port;
  }
  return split;
}

std::optional<AbsoluteUrl> splitAbsoluteUrl(std::string_view text) {
  AbsoluteUrl url;
  if (startsWithIgnoreCase(text, "http://")) {
    text.remove_prefix(7);
  } else if (startsWithIgnoreCase(text, "https://")) {
    text.remove_prefix(8);
    url.secure = true;
  } else {
    return std::nullopt;
  }
  // For "h:8080/p?q" the authority is "h:8080" and the rest is "/p?q". With no '/', '?' or '#',
  // the rest is empty.
  const std::size_t end = std::min(text.find_first_of("/?#"), text.size());
  url.authority = text.substr(0, end);
  url.rest = text.substr(end);
  return url;
}

}  // namespace zeran
