/*
 * Tests three text helpers. `splitHostPort` splits a host from an optional port; `host` keeps IPv6
 * brackets and `address()` drops them. `splitAbsoluteUrl` accepts http or https in any case and
 * returns a secure flag, the authority, and the rest starting at the first `/`, `?` or `#`.
 * `equalsIgnoreCase` compares whole views, folding ASCII letters only. Each test walks a table
 * under SCOPED_TRACE.
 */
#include "web/http_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zeran {
namespace {

// One split serves the bind address and the hosts a client names, so its
// edges are what both of them accept.
TEST(SplitHostPort, BracketsAndColons) {
  struct Case {
    std::string text;
    bool splits;
    std::string host;
    std::string address;
    std::optional<std::string> port;
  };
  // A port is absent (nullopt) when there is no colon, and empty when the colon ends the text. It
  // is not checked for digits, as "http" shows. More than one colon without brackets is refused,
  // as is any bracket out of place.
  const Case cases[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", "127.0.0.1", "8080"},
      {"localhost", true, "localhost", "localhost", std::nullopt},
      {"[::1]:9990", true, "[::1]", "::1", "9990"},
      {"[::1]", true, "[::1]", "::1", std::nullopt},
      {":9990", true, "", "", "9990"},
      {"127.0.0.1:", true, "127.0.0.1", "127.0.0.1", ""},
      {"host:http", true, "host", "host", "http"},
      {"::1:80", false, "", "", std::nullopt},
      {"a:b:c", false, "", "", std::nullopt},
      {"[::1", false, "", "", std::nullopt},
      {"[::1]80", false, "", "", std::nullopt},
      {"[[::1]]:80", false, "", "", std::nullopt},
      {"a]b:80", false, "", "", std::nullopt},
      {"[::1]:8]0", false, "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto split = splitHostPort(c.text);
    // ASSERT stops the row before a refused split is dereferenced; `continue` skips the field
    // checks.
    ASSERT_EQ(split.has_value(), c.splits);
    if (!split) continue;
    EXPECT_EQ(split->host, c.host);
    EXPECT_EQ(split->address(), c.address);
    EXPECT_EQ(split->port, c.port);
  }
}

TEST(SplitAbsoluteUrl, SchemeInAnyCaseThenAuthority) {
  struct Case {
    std::string text;
    bool splits;
    bool secure;
    std::string authority;
    std::string rest;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9990/health", true, false, "127.0.0.1:9990", "/health"},
      {"HTTP://127.0.0.1:9990/health", true, false, "127.0.0.1:9990", "/health"},
      {"HttpS://Host?a=b", true, true, "Host", "?a=b"},
      {"https://host#part", true, true, "host", "#part"},
      {"http://", true, false, "", ""},
      {"/health", false, false, "", ""},
      {"http:/host/", false, false, "", ""},
      {"ftp://host/", false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = splitAbsoluteUrl(c.text);
    ASSERT_EQ(url.has_value(), c.splits);
    if (!url) continue;
    EXPECT_EQ(url->secure, c.secure);
    EXPECT_EQ(url->authority, c.authority);
    EXPECT_EQ(url->rest, c.rest);
  }
}

// Texts compared as a client sent them: only ASCII letters fold, and a NUL
// does not end the comparison.
TEST(EqualsIgnoreCase, AsciiLettersOnly) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"Chunked", "chunKED", true},    {"", "", true},    {"localhost", "localhos", false},
      {"a\0x"sv, "a\0y"sv, false},     {"[", "{", false},  // one bit apart, like 'A' and 'a'
      {"\xc3\x84", "\xc3\xa4", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace zeran
