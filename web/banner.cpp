#include "web/banner.hpp"

#include "console/output.hpp"
#include "console/text_layout.hpp"

namespace zeran {
namespace {

// As wide as a narrow screen, so that the terminal never wraps it.
std::string rule() { return ruleLine("─", kSectionRuleLength) + "\n"; }

// Each URL whole on a line of its own, even on a phone's narrow screen.
std::string urlLine(std::string_view host, long long port, std::string_view token) {
  return linkLine(
      "      • ",
      "http://" + std::string(host) + ":" + std::to_string(port) + "/?token=" + std::string(token),
      layoutWidth());
}

}  // namespace

void printConnectionBanner(const BindPlan& plan, const std::vector<std::string>& localIPs,
                           std::string_view token, bool trustProxy) {
  writeRaw("\n");
  printColored("🌐 WEB GUI STARTED\n", colorCyan);
  writeRaw(rule());
  writeRaw("   📍 Listening on: " + plan.bindAddress + "\n");
  writeRaw("   🔗 Access URLs (with token):\n");
  for (const std::string& ip : localIPs) writeRaw(urlLine(ip, plan.displayPort, token));
  if (plan.loopbackUrls) {
    writeRaw(urlLine("127.0.0.1", plan.displayPort, token));
    writeRaw(urlLine("localhost", plan.displayPort, token));
  }
  if (plan.external && !trustProxy) {
    printFitted("   ⚠️  SECURITY WARNING: External access enabled!\n", colorRed);
    writeRaw(
        fitLines("      • Use firewall rules to restrict access\n"
                 "      • Consider using HTTPS in production\n\n",
                 layoutWidth()));
  }
  writeRaw(rule());
  writeRaw("\n");
}

}  // namespace zeran
