#include "web/server.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/output.hpp"
#include "engine/wordlist.hpp"
#include "web/access_token.hpp"
#include "web/banner.hpp"
#include "web/bind_plan.hpp"
#include "web/browser.hpp"
#include "web/derivation_gate.hpp"
#include "web/handlers.hpp"
#include "web/http_server.hpp"
#include "web/local_ips.hpp"

namespace zeran {

bool trustProxy = false;
std::string webMode = "internal";
std::string listenAddress;

namespace {

[[noreturn]] void failStartup(std::string_view what, const Error& err) {
  const std::string line = "❌ " + std::string(what) + ": " + err.message() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::exit(1);
}

// The server installs no interrupt handling of its own: Ctrl+C and other
// terminating signals end it by their default action, even if an earlier
// step of the process blocked them.
void restoreDefaultSignals() {
  sigset_t terminating;
  sigemptyset(&terminating);
  sigaddset(&terminating, SIGINT);
  sigaddset(&terminating, SIGTERM);
  sigaddset(&terminating, SIGHUP);
  pthread_sigmask(SIG_UNBLOCK, &terminating, nullptr);
}

}  // namespace

void startWebServer() {
  restoreDefaultSignals();
  if (auto err = loadWordlist()) failStartup("Failed to load wordlist", *err);
  auto token = generateWebToken();
  if (!token) failStartup("Failed to generate access token", token.error());
  accessToken = std::move(*token);

  if (trustProxy) {
    printColored("   🔓 Running in trust proxy mode - X-Forwarded-For trusted\n", colorYellow);
  }

  // Derivations hold 256 MiB each; the slot count is fixed before serving.
  derivationGate();
  static const RouteTable routes{
      .exact = {Route{"/api/generate", requireToken(handleGenerate), true},
                Route{"/health", handleHealth, false},
                Route{std::string(kQrScriptPath), handleQrScript, false}},
      .fallback = Route{"", requireToken(handleIndex), false},
  };

  const BindPlan plan = planBind(listenAddress, webMode, trustProxy);
  if (plan.forcedLocalhost) {
    printColored("   🔒 Forced localhost only (secure behind reverse proxy)\n", colorGreen);
  }
  const std::vector<std::string> localIPs = getLocalIPs();
  printBanner(plan, localIPs, accessToken, trustProxy);

  const std::string url =
      "http://127.0.0.1:" + std::to_string(plan.displayPort) + "/?token=" + accessToken;
  if (openBrowser(url)) writeRaw("   ⚠️  Could not auto-open browser\n");
  writeRaw("   ⌨️  Press Ctrl+C to exit the server\n\n");

  std::thread([bindAddress = plan.bindAddress] {
    const Error err = serveHttp(bindAddress, routes);
    const std::string line = "❌ Server error: " + err.message() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Other threads may still run; leave without running destructors.
    std::_Exit(1);
  }).detach();
  for (;;) pause();
}

}  // namespace zeran
