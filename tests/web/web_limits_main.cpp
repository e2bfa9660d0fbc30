// The program with the web server's time-outs and caps taken from the
// environment, for the tests that must see them bite without waiting half a
// minute, opening a thousand connections or queueing dozens of derivations:
// ZERAN_TEST_WEB_READ_MS, ZERAN_TEST_WEB_UNTRUSTED_MS, ZERAN_TEST_WEB_WRITE_MS,
// ZERAN_TEST_WEB_IDLE_MS, ZERAN_TEST_WEB_MAX_CONNECTIONS, ZERAN_TEST_WEB_WORKERS,
// ZERAN_TEST_WEB_MAX_QUEUED and ZERAN_TEST_WEB_TICKET_MS (how long the
// browser's one-time link opens the page). The shipped binary has no such
// settings.
#include <chrono>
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

void setFromEnvironment(const char* name, std::chrono::milliseconds& value) {
  if (const char* text = std::getenv(name)) {
    value = std::chrono::milliseconds(std::strtoll(text, nullptr, 10));
  }
}

}  // namespace

int main(int argc, char** argv) {
  zeran::guardProcess();
  zeran::ServerLimits& limits = zeran::webServerLimits;
  setFromEnvironment("ZERAN_TEST_WEB_READ_MS", limits.timeouts.read);
  setFromEnvironment("ZERAN_TEST_WEB_UNTRUSTED_MS", limits.timeouts.untrustedRead);
  setFromEnvironment("ZERAN_TEST_WEB_WRITE_MS", limits.timeouts.write);
  setFromEnvironment("ZERAN_TEST_WEB_IDLE_MS", limits.timeouts.idle);
  setFromEnvironment("ZERAN_TEST_WEB_MAX_CONNECTIONS", limits.maxConnections);
  setFromEnvironment("ZERAN_TEST_WEB_WORKERS", limits.workers);
  setFromEnvironment("ZERAN_TEST_WEB_MAX_QUEUED", limits.maxQueued);
  setFromEnvironment("ZERAN_TEST_WEB_TICKET_MS", zeran::openerTicketLifetime);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return zeran::runZeran(args);
}
