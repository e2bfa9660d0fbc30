#pragma once
// What the server runs for each request path: the table the front end
// fills and the HTTP layer follows. It names handlers and checks only, so
// that the handlers and their tests need no part of the HTTP layer.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "web/http_message.hpp"

namespace zeran {

struct Route {
  std::string path;  // exact path; unused for the fallback route
  HttpHandler handler;
  bool slow = false;  // run on the worker pool
  // Runs on the I/O thread once the head is read, before the body is read
  // and before "100 Continue" is sent: a reply here is sent instead of
  // running the handler (the token check).
  std::function<std::optional<HttpReply>(const HttpRequest&)> screen;
  // Answers a slow request the worker pool has no room for (a sealed route
  // seals it); when empty, the table's busy reply is sent.
  HttpHandler busy;
};

struct RouteTable {
  std::vector<Route> exact;
  Route fallback;  // every other path
  // Sent at once for a slow request when the worker pool's queue is full.
  std::function<HttpReply()> busy;
  // The client a request head is accounted to; empty when it does not carry
  // the access token. A connection is trusted from its first request with
  // the token on; until then it gets the short time-out, is closed after
  // each reply and is the first to go when the connection cap is reached.
  // A trusted connection counts against the client of its latest request,
  // and each client holds a bounded number of connections.
  std::function<std::string(const HttpRequest&)> client;
};

}  // namespace zeran
