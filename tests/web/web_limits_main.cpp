// The program with the web server's caps taken from the environment, for
// the tests that must see them bite without opening a thousand connections
// or queueing sixteen derivations: ZERAN_TEST_WEB_MAX_CONNECTIONS,
// ZERAN_TEST_WEB_WORKERS and ZERAN_TEST_WEB_MAX_QUEUED. The shipped binary
// has no such settings.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cmd/zeran/entry.hpp"
#include "cmd/zeran/process_guard.hpp"
#include "web/server.hpp"

namespace {

void setFromEnvironment(const char* name, std::size_t& value) {
  if (const char* text = std::getenv(name)) value = std::strtoull(text, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  zeran::guardProcess();
  zeran::ServerLimits& limits = zeran::webServerLimits;
  setFromEnvironment("ZERAN_TEST_WEB_MAX_CONNECTIONS", limits.maxConnections);
  setFromEnvironment("ZERAN_TEST_WEB_WORKERS", limits.workers);
  setFromEnvironment("ZERAN_TEST_WEB_MAX_QUEUED", limits.maxQueued);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return zeran::runZeran(args);
}
