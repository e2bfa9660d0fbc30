// The validate command over a fake derivation that takes a few milliseconds
// instead of a 256 MiB one, for the tests of what a terminal sees while the
// test phrases are derived. Test secret k gets the 27 list words from 27k on.
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "engine/wordlist.hpp"
#include "terminal/validate_command.hpp"

int main() {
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
