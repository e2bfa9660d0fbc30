#pragma once
// The local web server: startWebServer serves with the settings the entry
// read from the command line until SIGINT, SIGTERM or SIGHUP and returns the
// process's exit status.
#include <chrono>
#include <string_view>

#include "engine/settings.hpp"
#include "web/http_server.hpp"
#include "web/opener_ticket.hpp"

namespace zeran {

// The server's time-outs and caps as shipped, with a worker count of 0: one
// per derivation slot and two more.
ServerLimits shippedWebServerLimits();

struct WebSettings {
  std::string_view webMode = "internal";  // "internal" or "external"
  std::string_view listenAddress;         // empty unless --listen was given
  bool trustProxy = false;                // print the proxy lines; no forwarding header is read
  DerivationSettings derivation;
  // Only test builds change these, so that time-outs, caps and the
  // browser's one-time link bite within moments.
  ServerLimits limits = shippedWebServerLimits();
  std::chrono::milliseconds ticketLifetime = kOpenerTicketLifetime;
  // The self-test check that fails on purpose; only test builds name one.
  std::string_view failSelfTest;
};

// 1 when the server cannot start (the message is on standard error) and
// when it is stopped by a signal (nothing is printed then).
int startWebServer(const WebSettings& settings);

}  // namespace zeran
