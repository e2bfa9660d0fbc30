#include "web/banner.hpp"

#include <chrono>
#include <string>

#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "web/opener_ticket.hpp"

namespace zeran {
namespace {

// As wide as a narrow screen, so that the terminal never wraps it.
std::string rule(LayoutWidth width) { return ruleLine("─", kSectionRuleLength, width) + "\n"; }

// Each URL whole on a line of its own, even on a phone's narrow screen.
std::string urlLine(std::string_view host, long long port, std::string_view token,
                    LayoutWidth width) {
  return linkLine(
      "      • ",
      "http://" + std::string(host) + ":" + std::to_string(port) + "/?token=" + std::string(token),
      width);
}

}  // namespace

void printConnectionBanner(std::string_view bindAddress, const Listening& listening,
                           const std::vector<std::string>& localIPs, std::string_view token,
                           bool trustProxy) {
  const LayoutWidth width = layoutWidth();
  writeRaw("\n");
  printColored("🌐 WEB GUI STARTED\n", colorCyan);
  writeRaw(rule(width));
  writeRaw("   📍 Listening on: " + std::string(bindAddress) + "\n");
  // The browser gets a link that opens the page once; a reload of that page
  // cannot open it again, the URLs below can.
  const auto lifetime = std::chrono::duration_cast<std::chrono::seconds>(kOpenerTicketLifetime);
  writeRaw(fitLines("   🌍 A browser is opened with a one-time link, valid for " +
                        std::to_string(lifetime.count()) +
                        " s; each URL below opens the page again.\n",
                    width));
  writeRaw("   🔗 Access URLs (with token):\n");
  for (const std::string& ip : localIPs) writeRaw(urlLine(ip, listening.port, token, width));
  if (listening.loopback) {
    writeRaw(urlLine("127.0.0.1", listening.port, token, width));
    writeRaw(urlLine("localhost", listening.port, token, width));
  }
  if (listening.external && !trustProxy) {
    printFitted("   ⚠️  SECURITY WARNING: External access enabled!\n", colorRed, width);
    writeRaw(
        fitLines("      • Use firewall rules to restrict access\n"
                 "      • Consider using HTTPS in production\n\n",
                 width));
  }
  writeRaw(rule(width));
  writeRaw("\n");
}

}  // namespace zeran
