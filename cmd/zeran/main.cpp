// The entry: the only place that reads argv and ends the process.
// Interim entry for the web path until the full option parser lands.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/wordlist.hpp"
#include "web/server.hpp"

int main(int argc, char** argv) {
  bool web = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--web" || arg == "-web") {
      web = true;
      if (i + 1 < argc && (std::string_view(argv[i + 1]) == "external" ||
                           std::string_view(argv[i + 1]) == "internal")) {
        zeran::webMode = argv[++i];
      }
    } else if ((arg == "--listen" || arg == "-listen") && i + 1 < argc) {
      zeran::listenAddress = argv[++i];
      web = true;
    } else if (arg == "--trust-proxy" || arg == "-trust-proxy") {
      zeran::trustProxy = true;
    }
  }
  if (web) zeran::startWebServer();
  if (auto err = zeran::loadWordlist()) {
    std::printf("❌ Failed to load wordlist: %s\n", err->message().c_str());
    return 1;
  }
  return 0;
}
