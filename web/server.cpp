#include "web/server.hpp"

#include <cstdio>
#include <string>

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
#include "web/page_key.hpp"
#include "web/public_files.hpp"
#include "web/stop_signals.hpp"
#include "web/web_response.hpp"

namespace zeran {

bool trustProxy = false;
std::string webMode = "internal";
std::string listenAddress;
ServerLimits webServerLimits = [] {
  ServerLimits limits;
  limits.workers = 0;
  return limits;
}();

namespace {

int failStartup(std::string_view what, const Error& err) {
  const std::string line = "❌ " + std::string(what) + ": " + err.message() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

// Slow requests beyond the queue get this at once rather than a wait with no
// end in sight.
HttpReply busyReply() { return webErrorReply(503, "Server busy - try again shortly"); }

// One worker per derivation slot, so that the slots are kept busy, and one
// more, so that a quick request (a bip39 phrase) often passes while every
// slot is taken. A worker count of 0 asks for this.
ServerLimits limitsForThisMachine() {
  ServerLimits limits = webServerLimits;
  if (limits.workers == 0) limits.workers = static_cast<std::size_t>(derivationGate().slots()) + 1;
  return limits;
}

}  // namespace

int startWebServer() {
  if (auto err = loadWordlist()) return failStartup("Failed to load wordlist", *err);
  auto token = generateWebToken();
  if (!token) return failStartup("Failed to generate access token", token.error());
  accessToken = std::move(*token);
  if (auto err = generatePageKey()) return failStartup("Failed to generate access token", *err);

  // The token is checked on the request head already (screen), before the
  // body is read; the guard around the handler checks it again.
  const RouteTable routes{
      .exact = withPageRoutes(
          {Route{"/api/generate", requireToken(handleGenerate), true, refuseWithoutToken},
           Route{"/health", handleHealth, false, nullptr}}),
      .fallback = Route{"", requireToken(handleIndex), false, refuseWithoutToken},
      .busy = busyReply,
  };

  BindPlan plan = planBind(listenAddress, webMode, trustProxy);
  // Listen before anything is announced: were the port held by another
  // program, the token and the browser would otherwise go to it.
  HttpServer server(routes, limitsForThisMachine());
  auto listening = server.listen(plan.bindAddress);
  if (!listening) return failStartup("Server error", listening.error());
  // The URLs name the port actually bound (a named or zero port differs
  // from the text), so that each of them reaches this server.
  plan.displayPort = listening->port;
  // Before the browser's reaper and the workers start.
  StopOnSignals stopOnSignals([&server] { server.stop(); });

  if (trustProxy) {
    printColored("   🔓 Running in trust proxy mode - X-Forwarded-For trusted\n", colorYellow);
  }
  if (plan.forcedLocalhost) {
    printColored("   🔒 Forced localhost only (secure behind reverse proxy)\n", colorGreen);
  }
  const std::vector<std::string> localIPs = getLocalIPs();
  printConnectionBanner(plan, localIPs, accessToken, trustProxy);

  const std::string url = "http://" + listening->browserHost + ":" +
                          std::to_string(listening->port) + "/?token=" + accessToken;
  if (openBrowser(url)) writeRaw("   ⚠️  Could not auto-open browser\n");
  writeRaw("   ⌨️  Press Ctrl+C to exit the server\n\n");

  server.run();
  // Stopped by a signal: like an interrupted terminal command.
  return 1;
}

}  // namespace zeran
