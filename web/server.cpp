#include "web/server.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/wordlist.hpp"
#include "terminal/output.hpp"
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

  // Derivations hold 256 MiB each; the slot count is fixed before serving.
  derivationGate();
  static const RouteTable routes{
      .exact = {Route{"/api/generate", requireToken(handleGenerate), true},
                Route{"/health", handleHealth, false},
                Route{std::string(kQrScriptPath), handleQrScript, false}},
      .fallback = Route{"", requireToken(handleIndex), false},
  };

  BindPlan plan = planBind(listenAddress, webMode, trustProxy);
  // Listen before anything is announced: were the port held by another
  // program, the token and the browser would otherwise go to it.
  static HttpServer server(routes, ServerTimeouts{});
  auto listening = server.listen(plan.bindAddress);
  if (!listening) failStartup("Server error", listening.error());
  // The URLs name the port actually bound (a named or zero port differs
  // from the text), so that each of them reaches this server.
  plan.displayPort = listening->port;

  if (trustProxy) {
    printColored("   🔓 Running in trust proxy mode - X-Forwarded-For trusted\n", colorYellow);
  }
  if (plan.forcedLocalhost) {
    printColored("   🔒 Forced localhost only (secure behind reverse proxy)\n", colorGreen);
  }
  const std::vector<std::string> localIPs = getLocalIPs();
  printBanner(plan, localIPs, accessToken, trustProxy);

  const std::string url = "http://" + listening->browserHost + ":" +
                          std::to_string(listening->port) + "/?token=" + accessToken;
  if (openBrowser(url)) writeRaw("   ⚠️  Could not auto-open browser\n");
  writeRaw("   ⌨️  Press Ctrl+C to exit the server\n\n");

  server.run();
  failStartup("Server error", Error("server stopped"));
}

}  // namespace zeran
