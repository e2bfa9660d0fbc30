// The verify command's handling of one typed line. The words are split at
// white space into non-empty pieces that point into the line; a phrase is
// judged valid only when every word, in its lookup form, is on the list;
// every outcome ends in a status of 0 or 1 with something printed.
#include <cstdint>
#include <string_view>

#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"
#include "terminal/checks/mnemonic_check.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto words = zeran::splitAtUnicodeSpace(line);
  for (auto word : words) {
    FUZZ_CHECK(!word.empty());
    FUZZ_CHECK(word.data() >= line.data() && word.data() + word.size() <= line.data() + size);
    FUZZ_CHECK(zeran::trimUnicodeSpace(word) == word);
  }

  const auto check = zeran::checkMnemonicLine(line);
  FUZZ_CHECK(check.exitStatus == 0 || check.exitStatus == 1);
  FUZZ_CHECK(!check.output.empty());
  if (check.exitStatus == 0) {
    auto list = zeran::getWordlist();
    FUZZ_CHECK(list.has_value());
    for (auto word : words) FUZZ_CHECK(list->index->contains(zeran::lookupForm(word).view()));
  }
  return 0;
}
