#include "web/server.hpp"

#include <cstdio>
#include <mutex>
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
#include "web/opener_ticket.hpp"
#include "web/public_files.hpp"
#include "web/sealed_call.hpp"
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
std::chrono::milliseconds openerTicketLifetime = kOpenerTicketLifetime;

namespace {

int failStartup(std::string_view what, const Error& err) {
  const std::string line = "❌ " + std::string(what) + ": " + err.message() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

// Enough workers for every derivation the gate lets run or wait, and two
// more, so that a quick request (a bip39 phrase, which needs no slot) finds a
// thread however many derivations are queued. A worker count of 0 asks for
// this; the threads start only as requests need them.
ServerLimits limitsForThisMachine() {
  ServerLimits limits = webServerLimits;
  if (limits.workers == 0) {
    limits.workers = static_cast<std::size_t>(derivationGate().slots()) + kWaitingDerivations + 2;
  }
  return limits;
}

// Printed once: whoever presents the link again may do so many times, and
// the URL the line points to must stay on the screen.
void linkUsedAgain() {
  static std::once_flag once;
  std::call_once(once, [] {
    printColored(
        "❌ The browser link was opened again, or after it expired: another program may have "
        "opened it first. The URL printed above opens a page of its own; zeran keeps serving.\n",
        colorRed);
  });
}

}  // namespace

int startWebServer() {
  if (auto err = loadWordlist()) return failStartup("Failed to load wordlist", *err);
  auto token = generateWebToken();
  if (!token) return failStartup("Failed to generate access token", token.error());
  accessToken = std::move(*token);
  auto ticket = OpenerTicket::issue(openerTicketLifetime);
  if (!ticket) return failStartup("Failed to generate link ticket", ticket.error());

  // The token is checked on the request head already (screen), before the
  // body is read; the guard around the handler checks it again.
  // Behind a reverse proxy the Host is the proxy's upstream, not the page's
  // origin.
  const auto apiScreen = [](const HttpRequest& request) {
    return screenApiRequest(request, !trustProxy);
  };
  // A slow API route behind the token whose page calls are sealed, its busy
  // reply included (web/sealed_call.hpp); every call that carries a secret
  // is registered this way.
  const auto sealedRoute = [&apiScreen](const std::string& path, HttpHandler handler) {
    return Route{path, requireToken(sealedCalls(path, std::move(handler))), true, apiScreen,
                 sealedCalls(path, [](const HttpRequest&) { return busyReply(); })};
  };
  const RouteTable routes{
      .exact = withPageRoutes({sealedRoute("/api/generate", handleGenerate),
                               sealedRoute("/api/check", handleCheck),
                               Route{"/health", handleHealth, false, nullptr, nullptr}}),
      .fallback =
          Route{"", pageByTicket(*ticket, handleIndex, requireToken(handleIndex), linkUsedAgain),
                false, screenPageRequest, nullptr},
      .busy = busyReply,
      .client = [](const HttpRequest& head) { return clientOf(head, hasValidToken(head)); },
  };

  const BindPlan plan = planBind(listenAddress, webMode, trustProxy);
  // Listen before anything is announced: were the port held by another
  // program, the token and the browser would otherwise go to it.
  HttpServer server(routes, limitsForThisMachine());
  auto listening = server.listen(plan.bindAddress);
  if (!listening) return failStartup("Server error", listening.error());
  // Before the browser's reaper and the workers start.
  StopOnSignals stopOnSignals([&server] { server.stop(); });

  if (trustProxy) {
    printColored("   🔓 Running in trust proxy mode - X-Forwarded-For trusted\n", colorYellow);
  }
  if (plan.forcedLocalhost) {
    printColored("   🔒 Forced localhost only (secure behind reverse proxy)\n", colorGreen);
  }
  // The addresses listed before the loopback URLs: every local address for
  // a wildcard, the address bound when it is neither loopback address.
  std::vector<std::string> hosts;
  if (listening->wildcard) {
    hosts = getLocalIPs();
  } else if (!listening->loopback) {
    hosts.push_back(listening->boundHost);
  }
  // The URLs name the port actually bound (a named or zero port differs
  // from the text), so that each of them reaches this server; what was
  // bound, not how the address is spelt, decides which URLs are printed
  // and whether other machines may connect.
  printConnectionBanner(plan.bindAddress, *listening, hosts, accessToken, trustProxy);

  // The browser's command line is readable by every local user: it gets
  // the one-time link, never the token.
  const std::string url = "http://" + listening->browserHost + ":" +
                          std::to_string(listening->port) + "/?ticket=" + (*ticket)->value();
  if (openBrowser(url)) writeRaw("   ⚠️  Could not auto-open browser\n");
  writeRaw("   ⌨️  Press Ctrl+C to exit the server\n\n");

  server.run();
  // Stopped by a signal: like an interrupted terminal command.
  return 1;
}

}  // namespace zeran
