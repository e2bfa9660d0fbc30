// Wall time of the whole word-distribution validation next to the time of one
// derivation measured in the same run: the validation should cost about 100
// derivations (one per distinct test secret), not 10,000.
#include <chrono>
#include <cstdio>

#include "terminal/word_distribution.hpp"

int main() {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };

  const auto t0 = Clock::now();
  auto phrase = zeran::deriveTestPhrase("demo-phrase-0");
  const double one = seconds(Clock::now() - t0);
  if (!phrase) {
    std::printf("derivation failed: %s\n", phrase.error().message().c_str());
    return 1;
  }

  int derivations = 0;
  const zeran::TestPhraseDeriver counted = [&](std::string_view secret) {
    ++derivations;
    return zeran::deriveTestPhrase(secret);
  };
  const auto t1 = Clock::now();
  zeran::runWordDistributionValidation(counted, [](std::string_view, std::string_view) {});
  const double all = seconds(Clock::now() - t1);

  std::printf("one derivation:        %8.3f s\n", one);
  std::printf("validation (%d derivations): %8.3f s\n", derivations, all);
  std::printf("validation / one derivation: %.1f\n", all / one);
  return 0;
}
