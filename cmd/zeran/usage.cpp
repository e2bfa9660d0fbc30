#include "cmd/zeran/usage.hpp"

#include <string>

#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "engine/version.hpp"

namespace zeran {

namespace {

void heading(std::string_view text, std::string_view color) {
  printColored(text, color);
  writeRaw("\n");
}

// Lines of the text: as they are on a wide terminal and in a pipe or file
// (users and scripts know this text), broken between words on a narrower
// terminal, so that no option or word is split.
void lines(std::string_view text, LayoutWidth width) { writeRaw(fitLines(text, width)); }

}  // namespace

void printUsage() {
  const LayoutWidth width = layoutWidth();
  writeRaw("\n");
  heading("Usage:", colorCyan);
  std::string synopsis =
      "  zeran [--mode <mode>] [--words <count>] [--passphrase <phrase>] [--debug] "
      "[--custom-salt <salt>] [--stretch <n>] [--web [internal|external]] [--web-mode <mode>] "
      "[--trust-proxy] [--listen <addr>] <command>  [v";
  synopsis.append(appVersion).append("]\n\n");
  lines(synopsis, width);
  heading("Commands:", colorCyan);
  lines(
      "  generate    Generate new mnemonic\n"
      "  derive      Derive mnemonic from Master Secret\n"
      "  check       Compare a written-down mnemonic with the Master Secret\n"
      "  verify      Verify mnemonic is valid\n"
      "  validate    Run statistical validation tests\n"
      "  help        Show this help message\n"
      "\n",
      width);
  heading("Options:", colorCyan);
  // The columns are uneven on purpose: users and scripts know this text.
  lines(
      "  --mode, -m <mode>        Generation mode: zeran (default) or bip39\n"
      "  --words, -w <count>      Word count (auto-detected in verify mode)\n"
      "  --passphrase, -p <phrase> Optional passphrase (both modes)\n"
      "  --custom-salt <salt>     Custom salt for both modes\n"
      "  --stretch <n>            Extra stretching factor for ZERAN (0=none)\n"
      "  --debug, -d               Enable debug output\n"
      "  --web [internal|external] Start web server (default: internal/localhost)\n"
      "  --web-mode <mode>         Web server mode: internal or external\n"
      "  --trust-proxy             Trust reverse proxy (Traefik/nginx)\n"
      "  --listen <addr>           Start web server on custom address\n"
      "\n",
      width);
  heading("Word Counts per Mode:", colorCyan);
  lines(
      "  zeran:  9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99 (default: 27)\n"
      "  bip39:  12, 15, 18, 21, 24 (default: 24)\n"
      "\n",
      width);
  heading("Examples:", colorGreen);
  lines(
      "  zeran generate                          # ZERAN mode (27 words)\n"
      "  zeran --mode bip39 generate             # BIP39 mode (24 words)\n"
      "  zeran --stretch 10 generate             # ZERAN with extra stretching\n"
      "  zeran check                             # Test a written copy (27 words)\n"
      "  zeran validate                          # Test word distribution\n"
      "  zeran --web                             # Web server (localhost only)\n"
      "  zeran --web external                    # Web server (external access)\n"
      "  zeran --web-mode external               # Web server (external access)\n"
      "  zeran --listen 0.0.0.0:9990             # Web server on custom address\n"
      "  zeran --web --trust-proxy               # Web server behind reverse proxy\n"
      "\n",
      width);
}

}  // namespace zeran
