// The HTTP layer in the test's own process: it serves on a port it picks,
// runs slow routes on its pool, and stops when asked from another thread.
#include "web/http_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zeran {
namespace {

// Sends the request on a new connection and reads until the server closes.
std::string roundTrip(std::uint16_t port, std::string_view request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  // The reply is read only if connect succeeded and the whole request went out in one send.
  // Otherwise `reply` stays empty, which the status-line check then rejects.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    // Reads until `recv` returns 0, which happens when the server closes after a `Connection:
    // close` request, or until it returns an error.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      reply.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // The raw response: status line, headers, blank line, body.
  return reply;
}

// Only the body is set; the tests expect such a reply to go out with status 200.
HttpReply textReply(std::string_view text) {
  HttpReply reply;
  reply.body.append(text);
  return reply;
}

// For the tests of listening alone: every request gets an empty reply.
RouteTable emptyRoutes() {
  // A route's fields are given in order: path, handler, a flag, and two null pointers. The empty
  // fallback path matches nothing exactly, so every request falls through to it.
  return RouteTable{.exact = {},
                    .fallback = Route{"", [](const HttpRequest&) { return textReply(""); }, false,
                                      nullptr, nullptr},
                    .busy = [] { return textReply(""); },
                    .client = {}};
}

TEST(HttpServer, ServesOnAPickedPortUntilStoppedFromAnotherThread) {
  // Counts runs of the `/slow` handler. Only one case targets `/slow`, so exactly one run is
  // expected.
  std::atomic<int> slowRuns{0};
  const RouteTable routes{
      .exact = {Route{"/quick", [](const HttpRequest&) { return textReply("quick\n"); }, false,
                      nullptr, nullptr},
                Route{"/slow",
                      [&](const HttpRequest&) {
                        ++slowRuns;
                        return textReply("slow\n");
                      },
                      true, nullptr, nullptr}},
      .fallback = Route{"", [](const HttpRequest&) { return textReply("other\n"); }, false, nullptr,
                        nullptr},
      .busy = [] { return textReply("busy\n"); },
      .client = {},
  };
  // Port 0 lets the operating system choose a free port, and the result reports the port actually
  // bound.
  HttpServer server(routes, ServerLimits{});
  auto listening = server.listen("127.0.0.1:0");
  ASSERT_TRUE(listening) << listening.error().message();
  EXPECT_NE(listening->port, 0);
  EXPECT_EQ(listening->browserHost, "127.0.0.1");
  // `run()` keeps serving until `stop()`, so it needs its own thread for the test to send
  // requests.
  std::thread serving([&] { server.run(); });

  // The same authority goes into the Host header and the absolute targets, so an absolute target
  // names this very server.
  const std::string authority = "127.0.0.1:" + std::to_string(listening->port);
  // The scheme of an absolute target is read without regard to case, as the
  // check of its authority reads it.
  const struct {
    std::string target;
    std::string_view body;
  } cases[] = {
      {"/quick", "quick\n"},
      {"/slow", "slow\n"},
      {"/anything", "other\n"},
      {"http://" + authority + "/quick", "quick\n"},
      {"HTTP://" + authority + "/quick", "quick\n"},
      {"hTtP://" + authority + "/anything", "other\n"},
  };
  for (const auto& [target, body] : cases) {
    // `Connection: close` makes the server end the connection, which is what ends `roundTrip`'s
    // read loop.
    const std::string reply =
        roundTrip(listening->port, "GET " + target + " HTTP/1.1\r\nHost: " + authority +
                                       "\r\nConnection: close\r\n\r\n");
    SCOPED_TRACE(target);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 ")) << reply;
    // The body is everything after the blank line that ends the headers.
    EXPECT_TRUE(reply.ends_with("\r\n\r\n" + std::string(body))) << reply;
  }
  EXPECT_EQ(slowRuns, 1);

  // `stop()` is called from the test thread while `run()` is busy on `serving`. The join must
  // finish within five seconds.
  const auto asked = std::chrono::steady_clock::now();
  server.stop();
  serving.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
}

TEST(HttpServer, AnAddressHeldByAnotherProgramIsABindError) {
  const RouteTable routes = emptyRoutes();
  // `first` stays in scope until the test ends, so its port is still bound when `second` tries it.
  HttpServer first(routes, ServerLimits{});
  auto held = first.listen("127.0.0.1:0");
  ASSERT_TRUE(held);
  HttpServer second(routes, ServerLimits{});
  const std::string address = "127.0.0.1:" + std::to_string(held->port);
  auto refused = second.listen(address);
  ASSERT_FALSE(refused);
  // A bind failure reads as "listen tcp <address>: bind: <system reason>".
  EXPECT_EQ(refused.error().message(), "listen tcp " + address + ": bind: address already in use");
}

// These addresses fail before any bind, with "address <address>: <reason>" after the same prefix.
// A missing port, an unbracketed IPv6 host and a stray bracket are refused, and so is 65536, one
// past the largest port.
TEST(HttpServer, BindAddressesThatDoNotReadAsHostAndPortAreRefused) {
  const RouteTable routes = emptyRoutes();
  const struct {
    std::string address;
    std::string error;
  } cases[] = {
      {"127.0.0.1", "address 127.0.0.1: missing port in address"},
      {"[::1]", "address [::1]: invalid address"},
      {"::1:9990", "address ::1:9990: invalid address"},
      {"a]b:9990", "address a]b:9990: invalid address"},
      {"127.0.0.1:65536", "address 127.0.0.1:65536: invalid port"},
  };
  for (const auto& [address, error] : cases) {
    SCOPED_TRACE(address);
    // Each case gets a new server, so a refusal cannot carry over from the previous case.
    HttpServer server(routes, ServerLimits{});
    auto refused = server.listen(address);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "listen tcp " + address + ": " + error);
  }
}

}  // namespace
}  // namespace zeran
