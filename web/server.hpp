#pragma once
// The local web server. The entry writes the settings below from the command
// line, then calls startWebServer, which never returns.
#include <string>

namespace zeran {

extern bool trustProxy;            // print the proxy lines; no forwarding header is read
extern std::string webMode;        // "internal" or "external"
extern std::string listenAddress;  // empty unless --listen was given

[[noreturn]] void startWebServer();

}  // namespace zeran
