#pragma once
// The HTTP/1.1 layer of the web server: a listener and one asynchronous
// session per connection on a single I/O thread, so idle or slow clients
// cost a socket and a few buffers, never a thread. Handlers that may take
// long (derivations) run on a bounded pool of threads and post their reply
// back. Everything a client can send before it is known to hold the token
// (the head, its framing, the host it names) is judged on the I/O thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "web/route.hpp"

namespace zeran {

struct ServerTimeouts {
  // Whole request, head and body, from its first byte (or from the accept).
  std::chrono::milliseconds read{std::chrono::seconds(30)};
  // The same for a connection that has not yet sent the token: a browser
  // or script on this machine sends a whole request in milliseconds, and a
  // client that holds a connection without one must not keep it long.
  std::chrono::milliseconds untrustedRead{std::chrono::seconds(5)};
  // From the moment the reply is ready until it is written; the time a slow
  // handler takes does not count.
  std::chrono::milliseconds write{std::chrono::seconds(30)};
  // Between requests on a kept-alive connection.
  std::chrono::milliseconds idle{std::chrono::seconds(120)};
};

struct ServerLimits {
  ServerTimeouts timeouts;
  // Open connections. At the cap a new connection takes the place of the
  // oldest one that has not sent the token; when every open one has, the
  // new one is closed as soon as it is accepted.
  std::size_t maxConnections = 1000;
  // Open connections that count against one client (a page, or the token's
  // direct use, web/sealed_call.hpp): past it, the client's oldest idle one
  // makes room, and when all of them are in a request the new request gets
  // the busy reply. Browsers open six to a host; the live pages and the
  // token's use together (33 x 24) stay well below maxConnections, so the
  // connections a client holds never keep another one out.
  std::size_t maxConnectionsPerClient = 24;
  // Threads that run slow requests (at least one), and how many slow
  // requests may wait for one of them.
  std::size_t workers = 1;
  std::size_t maxQueued = 32;
};

// Where the server listens once listen() has succeeded.
struct Listening {
  std::uint16_t port = 0;  // the same on every address
  // 127.0.0.1 and [::1] (where the system has IPv6) both lead here, so
  // URLs with 127.0.0.1 and "localhost" reach this server.
  bool loopback = false;
  // Every address of the machine (0.0.0.0, or [::], which takes IPv4 too).
  bool wildcard = false;
  // Some address bound is not a loopback one: other machines may connect.
  bool external = false;
  // The address given, as a URL host ("192.168.1.5", "127.0.0.2", "[::1]").
  std::string boundHost;
  // A host that reaches this server, for the URL given to the browser:
  // 127.0.0.1 when loopback is served, else the bound address.
  std::string browserHost;
};

class HttpServer {
 public:
  HttpServer(const RouteTable& routes, const ServerLimits& limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens on host:port. 127.0.0.1 and [::1] bring each other
  // with the same port, and the IPv4 wildcard brings [::1], so that
  // "localhost" reaches this server whichever family a client tries first;
  // the IPv6 wildcard takes IPv4 connections too. An address the system
  // lacks is passed over, one held by another program is an error. Port 0
  // picks a free port shared by every address. Every socket is
  // close-on-exec from its creation, so no program started later (the
  // browser) holds a listener. Errors read "listen tcp <address>: <step>:
  // <reason>".
  Result<Listening> listen(std::string_view bindAddress);

  // Serves on the calling thread until stop() is called.
  void run();

  // From any thread: run() returns soon after. Requests under way are
  // dropped, except the slow ones already running, which the destructor
  // waits for.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zeran
