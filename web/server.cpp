#include "web/server.hpp"

#include <cstdio>
#include <cstdlib>

namespace zeran {

bool trustProxy = false;
std::string webMode = "internal";
std::string listenAddress;

void startWebServer() {
  std::fputs("❌ Server error: the web server is not built yet\n", stderr);
  std::exit(1);
}

}  // namespace zeran
