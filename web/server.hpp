#pragma once
// The local web server. The entry writes the settings below from the command
// line, then calls startWebServer, which serves until SIGINT, SIGTERM or
// SIGHUP and returns the process's exit status.
#include <string>

#include "web/http_server.hpp"

namespace zeran {

extern bool trustProxy;            // print the proxy lines; no forwarding header is read
extern std::string webMode;        // "internal" or "external"
extern std::string listenAddress;  // empty unless --listen was given
// Time-outs and caps of the server; a worker count of 0 (the default here)
// means one per derivation slot and one more. Only test builds change them.
extern ServerLimits webServerLimits;
// How long the link given to the browser opens the page; only test builds
// change it.
extern std::chrono::milliseconds openerTicketLifetime;

// 1 when the server cannot start (the message is on standard error) and
// when it is stopped by a signal (nothing is printed then).
int startWebServer();

}  // namespace zeran
