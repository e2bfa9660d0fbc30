#include "web/server.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/output.hpp"
#include "engine/self_test.hpp"
#include "engine/wordlist.hpp"
#include "web/access_token.hpp"
#include "web/banner.hpp"
#include "web/bind_plan.hpp"
#include "web/browser.hpp"
#include "web/derivation_gate.hpp"
#include "web/handlers.hpp"
#include "web/local_ips.hpp"
#include "web/public_files.hpp"
#include "web/sealed_call.hpp"
#include "web/stop_signals.hpp"
#include "web/web_response.hpp"
#include "web/web_state.hpp"

namespace zeran {

ServerLimits shippedWebServerLimits() {
  ServerLimits limits;
  limits.workers = 0;
  return limits;
}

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
ServerLimits limitsForThisMachine(ServerLimits limits) {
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

// Every route with the handlers bound to the server's state, which outlives
// the table.
RouteTable routesFor(const WebState& state, const std::shared_ptr<OpenerTicket>& ticket,
                     bool trustProxy) {
  const std::string_view token = state.accessToken;
  // The token is checked on the request head already (screen), before the
  // body is read; the guard around the handler checks it again.
  // Behind a reverse proxy the Host is the proxy's upstream, not the page's
  // origin.
  const auto apiScreen = [token, trustProxy](const HttpRequest& request) {
    return screenApiRequest(request, token, !trustProxy);
  };
  // A slow API route behind the token whose page calls are sealed, its busy
  // reply included (web/sealed_call.hpp); every call that carries a secret
  // is registered this way.
  const auto sealedRoute = [&](const std::string& path,
                               HttpReply (*handler)(const WebState&, const HttpRequest&)) {
    HttpHandler bound = [&state, handler](const HttpRequest& request) {
      return handler(state, request);
    };
    return Route{path, requireToken(token, sealedCalls(path, std::move(bound))), true, apiScreen,
                 sealedCalls(path, [](const HttpRequest&) { return busyReply(); })};
  };
  const HttpHandler index = [&state](const HttpRequest& request) {
    return handleIndex(state, request);
  };
  return RouteTable{
      .exact = withPageRoutes(
          {sealedRoute("/api/generate", handleGenerate), sealedRoute("/api/check", handleCheck),
           Route{"/health",
                 [&state](const HttpRequest& request) { return handleHealth(state, request); },
                 false, nullptr, nullptr}}),
      .fallback =
          Route{"", pageByTicket(ticket, index, requireToken(token, index), linkUsedAgain), false,
                [token](const HttpRequest& request) { return screenPageRequest(request, token); },
                nullptr},
      .busy = busyReply,
      .client =
          [token](const HttpRequest& head) { return clientOf(head, hasValidToken(head, token)); },
  };
}

// The lines above the URLs, then the URLs and warnings. The URLs name the
// port actually bound (a named or zero port differs from the text), so that
// each of them reaches this server; what was bound, not how the address is
// spelt, decides which URLs are printed and whether other machines may
// connect.
void announce(const WebSettings& settings, const BindPlan& plan, const Listening& listening,
              std::string_view token) {
  if (settings.trustProxy) {
    printColored("   🔓 Running in trust proxy mode - X-Forwarded-For trusted\n", colorYellow);
  }
  if (plan.forcedLocalhost) {
    printColored("   🔒 Forced localhost only (secure behind reverse proxy)\n", colorGreen);
  }
  // The addresses listed before the loopback URLs: every local address for
  // a wildcard, the address bound when it is neither loopback address.
  std::vector<std::string> hosts;
  if (listening.wildcard) {
    hosts = getLocalIPs();
  } else if (!listening.loopback) {
    hosts.push_back(listening.boundHost);
  }
  printConnectionBanner(plan.bindAddress, listening, hosts, token, settings.trustProxy);
}

// The browser's command line is readable by every local user: it gets the
// one-time link, never the token.
void openBrowserOnTicket(const Listening& listening, const OpenerTicket& ticket) {
  const std::string url = "http://" + listening.browserHost + ":" + std::to_string(listening.port) +
                          "/?ticket=" + ticket.value();
  if (openBrowser(url)) writeRaw("   ⚠️  Could not auto-open browser\n");
  writeRaw("   ⌨️  Press Ctrl+C to exit the server\n\n");
}

}  // namespace

int startWebServer(const WebSettings& settings) {
  if (auto err = loadWordlist()) return failStartup("Failed to load wordlist", *err);
  WebState state{.derivation = settings.derivation, .accessToken = {}, .selfTest = std::nullopt};
  auto token = generateWebToken();
  if (!token) return failStartup("Failed to generate access token", token.error());
  state.accessToken = std::move(*token);
  auto ticket = OpenerTicket::issue(settings.ticketLifetime);
  if (!ticket) return failStartup("Failed to generate link ticket", ticket.error());

  const RouteTable routes = routesFor(state, *ticket, settings.trustProxy);
  const BindPlan plan = planBind(settings.listenAddress, settings.webMode, settings.trustProxy);
  // Listen before anything is announced: were the port held by another
  // program, the token and the browser would otherwise go to it.
  HttpServer server(routes, limitsForThisMachine(settings.limits));
  auto listening = server.listen(plan.bindAddress);
  if (!listening) return failStartup("Server error", listening.error());
  // Before the browser's reaper, the workers and the self-test's lanes start.
  StopOnSignals stopOnSignals([&server] { server.stop(); });
  // Once, before the first request is served: the handlers and "/health"
  // only read the outcome. A failure is no reason not to serve: the page
  // and "/health" report it, and no phrase is derived.
  state.selfTest = ensureSelfTestPassed(settings.failSelfTest);

  announce(settings, plan, *listening, state.accessToken);
  openBrowserOnTicket(*listening, **ticket);
  server.run();
  // Stopped by a signal: like an interrupted terminal command.
  return 1;
}

}  // namespace zeran
