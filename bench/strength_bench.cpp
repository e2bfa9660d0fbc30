// Time of the secret strength estimate on the inputs that cost it most
// (runs of one character, 1,000 characters long, ASCII and Cyrillic) and on
// ordinary ones, next to one bip39-mode guess (PBKDF2-HMAC-SHA512, 2048
// rounds) measured in the same run. The estimate runs once per command,
// before the derivation; it should stay under 10 ms on a phone, a small
// fraction of the derivation that follows. The first call pages the
// library's dictionaries in and is shown apart.
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/secret_strength.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double bestOf(int rounds, const std::string& secret) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    (void)zeran::estimateGuessesLog10(secret, "");
    best = std::min(best, millis(Clock::now() - start));
  }
  return best;
}

}  // namespace

int main() {
  const auto cold = Clock::now();
  (void)zeran::estimateGuessesLog10("first call", "");
  std::printf("first call (dictionaries paged in):   %8.3f ms\n", millis(Clock::now() - cold));

  std::string cyrillic;
  for (int i = 0; i < 1000; ++i) cyrillic += "\u0436";
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"1,000 x 'a'", std::string(1000, 'a')},
      {"1,000 x '1'", std::string(1000, '1')},
      {"1,000 Cyrillic letters", cyrillic},
      {"correct horse battery staple", "correct horse battery staple"},
  };
  double worst = 0;
  for (const auto& [name, secret] : inputs) {
    const double ms = bestOf(20, secret);
    worst = std::max(worst, ms);
    std::printf("%-36s %8.3f ms (best of 20)\n", name, ms);
  }

  unsigned char out[64];
  const auto start = Clock::now();
  PKCS5_PBKDF2_HMAC("correct horse battery staple", 28,
                    reinterpret_cast<const unsigned char*>("mnemonic"), 8, 2048, EVP_sha512(),
                    sizeof out, out);
  const double guess = millis(Clock::now() - start);
  std::printf("one bip39-mode guess (PBKDF2 2048):   %8.3f ms\n", guess);
  std::printf("worst estimate / one guess:           %8.2f\n", worst / guess);
  return 0;
}
