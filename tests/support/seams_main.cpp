// zeran with the seams that only tests use, one program per set of seams
// chosen by a compile definition; the shipped binary has none of them.
//   ZERAN_SEAM_CLOCK          ZERAN_TEST_TICK_MS, the length of one second of
//                             the display, so that the idle time-out tests
//                             take seconds; ZERAN_TEST_FAIL_SELF_TEST, the
//                             name of a self-test check that fails on
//                             purpose, to show the refusal
//   ZERAN_SEAM_WEB_LIMITS     the web server's time-outs and caps, so that
//                             tests see them bite without waiting half a
//                             minute, opening a thousand connections or
//                             queueing dozens of derivations:
//                             ZERAN_TEST_WEB_READ_MS,
//                             ZERAN_TEST_WEB_UNTRUSTED_MS,
//                             ZERAN_TEST_WEB_WRITE_MS, ZERAN_TEST_WEB_IDLE_MS,
//                             ZERAN_TEST_WEB_MAX_CONNECTIONS,
//                             ZERAN_TEST_WEB_PER_CLIENT,
//                             ZERAN_TEST_WEB_WORKERS, ZERAN_TEST_WEB_MAX_QUEUED
//                             and ZERAN_TEST_WEB_TICKET_MS (how long the
//                             browser's one-time link opens the page)
//   ZERAN_SEAM_FAKE_VALIDATE  the validate command alone, over a fake
//                             derivation of a few milliseconds instead of a
//                             256 MiB one, for what a terminal shows while the
//                             test phrases are derived: test secret k gets the
//                             27 list words from 27k on
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cmd/zeran/entry.hpp"
#include "cmd/zeran/process_guard.hpp"
#include "engine/wordlist.hpp"
#include "terminal/validate_command.hpp"

namespace {

[[maybe_unused]] void setFromEnvironment(const char* name, std::size_t& value) {
  if (const char* text = std::getenv(name)) value = std::strtoull(text, nullptr, 10);
}

[[maybe_unused]] void setFromEnvironment(const char* name, std::chrono::milliseconds& value) {
  if (const char* text = std::getenv(name)) {
    value = std::chrono::milliseconds(std::strtoll(text, nullptr, 10));
  }
}

[[maybe_unused]] int validateOverFakeDerivations() {
  auto list = zeran::getWordlist();
  if (!list) return 1;
  const zeran::WordListView words = *list;
  return zeran::validateWordDistribution(
      [words](std::string_view secret) -> zeran::Result<zeran::SecretText> {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::size_t k = std::stoul(std::string(secret.substr(secret.rfind('-') + 1)));
        std::string phrase;
        for (std::size_t j = 0; j < zeran::kTestPhraseWords; ++j) {
          if (!phrase.empty()) phrase += ' ';
          phrase += words.words[(k * zeran::kTestPhraseWords + j) % words.words.size()];
        }
        return zeran::SecretText(phrase);
      });
}

}  // namespace

int main(int argc, char** argv) {
#ifdef ZERAN_SEAM_FAKE_VALIDATE
  (void)argc;
  (void)argv;
  return validateOverFakeDerivations();
#else
  zeran::guardProcess();
  zeran::TestSeams seams;
#ifdef ZERAN_SEAM_CLOCK
  if (const char* tick = std::getenv("ZERAN_TEST_TICK_MS")) {
    seams.displayTick = std::chrono::milliseconds(std::atoi(tick));
  }
  if (const char* check = std::getenv("ZERAN_TEST_FAIL_SELF_TEST")) seams.failSelfTest = check;
#endif
#ifdef ZERAN_SEAM_WEB_LIMITS
  zeran::ServerLimits& limits = seams.webLimits;
  setFromEnvironment("ZERAN_TEST_WEB_READ_MS", limits.timeouts.read);
  setFromEnvironment("ZERAN_TEST_WEB_UNTRUSTED_MS", limits.timeouts.untrustedRead);
  setFromEnvironment("ZERAN_TEST_WEB_WRITE_MS", limits.timeouts.write);
  setFromEnvironment("ZERAN_TEST_WEB_IDLE_MS", limits.timeouts.idle);
  setFromEnvironment("ZERAN_TEST_WEB_MAX_CONNECTIONS", limits.maxConnections);
  setFromEnvironment("ZERAN_TEST_WEB_PER_CLIENT", limits.maxConnectionsPerClient);
  setFromEnvironment("ZERAN_TEST_WEB_WORKERS", limits.workers);
  setFromEnvironment("ZERAN_TEST_WEB_MAX_QUEUED", limits.maxQueued);
  setFromEnvironment("ZERAN_TEST_WEB_TICKET_MS", seams.ticketLifetime);
#endif
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return zeran::runZeran(args, seams);
#endif
}
