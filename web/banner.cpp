#include "web/banner.hpp"

#include "console/output.hpp"

namespace zeran {
namespace {

std::string rule() {
  std::string line;
  for (int i = 0; i < 60; ++i) line += "─";
  return line + "\n";
}

std::string urlLine(std::string_view host, long long port, std::string_view token) {
  return "      • http://" + std::string(host) + ":" + std::to_string(port) +
         "/?token=" + std::string(token) + "\n";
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
    printColored("   ⚠️  SECURITY WARNING: External access enabled!\n", colorRed);
    writeRaw("      • Use firewall rules to restrict access\n");
    writeRaw("      • Consider using HTTPS in production\n\n");
  }
  writeRaw(rule());
  writeRaw("\n");
}

}  // namespace zeran
