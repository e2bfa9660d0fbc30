#pragma once
// The HTTP/1.1 layer of the web server: a listener and one asynchronous
// session per connection on a single I/O thread, so idle or slow clients
// cost a socket and a few buffers, never a thread. Handlers that may take
// long (derivations) run on a thread of their own and post their reply back.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "web/http_message.hpp"

namespace zeran {

struct Route {
  std::string path;  // exact path; unused for the fallback route
  HttpHandler handler;
  bool slow = false;  // run off the I/O thread
};

struct RouteTable {
  std::vector<Route> exact;
  Route fallback;  // every other path
};

struct ServerTimeouts {
  // Whole request, head and body, from its first byte (or from the accept).
  std::chrono::seconds read{30};
  // From the moment the reply is ready until it is written; the time a slow
  // handler takes does not count.
  std::chrono::seconds write{30};
  // Between requests on a kept-alive connection.
  std::chrono::seconds idle{120};
};

// Binds to host:port and serves until the listener fails. Returns only with
// the error that stopped it (the address has no port, cannot be resolved, or
// cannot be bound).
Error serveHttp(std::string_view bindAddress, const RouteTable& routes,
                const ServerTimeouts& timeouts = {});

}  // namespace zeran
