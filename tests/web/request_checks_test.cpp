/*
 * Tests `headRefused`, which screens a request head. The tables show its rules. Transfer-Encoding
 * may only be a single "chunked", in any case and with surrounding spaces, and never alongside
 * Content-Length. Exactly one Host is allowed; it is required on HTTP/1.1, and on 1.0 when serving
 * loopback only. A loopback server accepts only loopback names carrying its port, or listed
 * addresses. An absolute target must name this server even when external. `isLoopbackHost` is
 * tested separately on names and addresses.
 */
#include "web/request_checks.hpp"

#include <gtest/gtest.h>

namespace zeran {
namespace {

// Every request built here is a GET; the version is passed to the check separately.
HttpRequest head(std::string target, std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request;
  request.method = "GET";
  request.target = std::move(target);
  request.headers = std::move(headers);
  return request;
}

TEST(HeadProblem, FramingHostsAndTargets) {
  struct Case {
    const char* name;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    unsigned version;
    bool loopbackOnly;
    bool refused;
  };
  using H = std::vector<std::pair<std::string, std::string>>;
  // Names the port 8080 that the check is given, so this Host matches the server.
  const H host{{"Host", "127.0.0.1:8080"}};
  const Case cases[] = {
      {"plain", "/health", host, 11, true, false},
      {"chunked",
       "/",
       {{"Host", "localhost:8080"}, {"Transfer-Encoding", "chunked"}},
       11,
       true,
       false},
      {"chunked in capitals with spaces",
       "/",
       {{"Host", "localhost:8080"}, {"Transfer-Encoding", " CHUNKED "}},
       11,
       true,
       false},
      {"chunked, identity",
       "/",
       {{"Host", "localhost:8080"}, {"Transfer-Encoding", "chunked, identity"}},
       11,
       true,
       true},
      {"gzip, chunked",
       "/",
       {{"Host", "localhost:8080"}, {"Transfer-Encoding", "gzip, chunked"}},
       11,
       true,
       true},
      {"xchunked",
       "/",
       {{"Host", "localhost:8080"}, {"Transfer-Encoding", "xchunked"}},
       11,
       true,
       true},
      {"identity",
       "/",
       {{"Host", "localhost:8080"}, {"Transfer-Encoding", "identity"}},
       11,
       true,
       true},
      {"chunked twice",
       "/",
       {{"Host", "localhost:8080"},
        {"Transfer-Encoding", "chunked"},
        {"transfer-encoding", "chunked"}},
       11,
       true,
       true},
      {"chunked with a length",
       "/",
       {{"Host", "localhost:8080"}, {"Transfer-Encoding", "chunked"}, {"Content-Length", "3"}},
       11,
       true,
       true},
      {"no host on 1.1", "/", {}, 11, true, true},
      {"no host on 1.0", "/", {}, 10, true, true},
      {"no host on 1.0, external", "/", {}, 10, false, false},
      {"loopback host, other port", "/", {{"Host", "127.0.0.1:8081"}}, 11, true, true},
      {"loopback host, no port", "/", {{"Host", "localhost"}}, 11, true, true},
      {"loopback host, other port, external", "/", {{"Host", "localhost:1"}}, 11, false, false},
      {"other loopback address", "/", {{"Host", "127.0.0.2:8080"}}, 11, true, false},
      {"two hosts", "/", {{"Host", "localhost:8080"}, {"host", "localhost:8080"}}, 11, true, true},
      {"two hosts on 1.0",
       "/",
       {{"Host", "localhost:8080"}, {"host", "localhost:8080"}},
       10,
       true,
       true},
      {"foreign host, loopback only", "/", {{"Host", "attacker.example"}}, 11, true, true},
      {"foreign host, external", "/", {{"Host", "attacker.example"}}, 11, false, false},
      {"absolute, this server", "http://127.0.0.1:8080/health", host, 11, true, false},
      {"absolute, scheme in capitals", "HTTP://127.0.0.1:8080/", host, 11, true, false},
      {"absolute, other server", "http://other.example/health", host, 11, true, true},
      {"absolute, other server, external", "http://other.example/", host, 11, false, true},
      {"absolute, other port", "http://127.0.0.1:9/", {{"Host", "127.0.0.1:9"}}, 11, true, true},
      {"absolute, default port", "http://localhost/", {{"Host", "localhost:8080"}}, 11, true, true},
      {"absolute, user info", "http://x@127.0.0.1:8080/", host, 11, true, true},
  };
  // Served by address, as "--listen 127.0.0.2:8080" asks.
  const std::string others[] = {"127.0.0.2"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The options follow the row fields in order: version, loopback-only flag, port 8080, then the
    // extra addresses served.
    EXPECT_EQ(headRefused(head(c.target, c.headers),
                          {c.version, c.loopbackOnly, std::uint16_t{8080}, others}),
              c.refused);
  }
}

TEST(IsLoopbackHost, NamesAndAddresses) {
  for (const char* host : {"localhost", "LocalHost", "localhost:9990", "127.0.0.1", "127.0.0.1:1",
                           "[::1]", "[::1]:65535"}) {
    SCOPED_TRACE(host);
    EXPECT_TRUE(isLoopbackHost(host));
  }
  for (const char* host : {"", "localhost.", "localhost.attacker.example", "127.0.0.2",
                           "127.0.0.1.nip.io", "::1", "[::1", "[::2]", "localhost:",
                           "localhost:99999x", "localhost:80:80", "127.0.0.1 ", "x.localhost"}) {
    SCOPED_TRACE(host);
    EXPECT_FALSE(isLoopbackHost(host));
  }
}

}  // namespace
}  // namespace zeran
