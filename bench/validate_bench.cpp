// Wall time of the whole word-distribution validation next to the time of one
// derivation measured in the same run: the validation should cost about 100
// derivations (one per distinct test secret), not 10,000. On a shared machine
// the mean derivation inside the run is the fairer yardstick.
#include <chrono>
#include <cstdio>

#include "terminal/checks/word_distribution.hpp"

int main() {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };

  const auto t0 = Clock::now();
  auto phrase = zeran::deriveTestPhrase({}, "demo-phrase-0");
  const double one = seconds(Clock::now() - t0);
  if (!phrase) {
    std::printf("derivation failed: %s\n", phrase.error().message().c_str());
    return 1;
  }

  int derivations = 0;
  double deriving = 0;
  const zeran::TestPhraseDeriver timed = [&](std::string_view secret) {
    const auto start = Clock::now();
    auto result = zeran::deriveTestPhrase({}, secret);
    deriving += seconds(Clock::now() - start);
    ++derivations;
    return result;
  };
  const auto t1 = Clock::now();
  zeran::runWordDistributionValidation(
      timed, [](std::string_view, std::string_view) {}, std::nullopt);
  const double all = seconds(Clock::now() - t1);
  const double mean = deriving / derivations;

  std::printf("one derivation before the run:   %8.3f s\n", one);
  std::printf("validation wall time:            %8.3f s\n", all);
  std::printf("derivations in the run:          %8d\n", derivations);
  std::printf("mean derivation in the run:      %8.3f s\n", mean);
  std::printf("validation / mean derivation:    %8.1f\n", all / mean);
  std::printf("time outside derivations:        %8.3f s\n", all - deriving);
  return 0;
}
