// The word-list parser: an accepted list holds 2048 distinct, non-empty,
// trimmed words on lines of their own, and its index finds each at its own
// position.
#include <cstdint>
#include <string_view>

#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto list = zeran::parseWordlist({reinterpret_cast<const char*>(data), size});
  if (!list) return 0;
  FUZZ_CHECK(list->words.size() == zeran::kWordListSize);
  FUZZ_CHECK(list->index.size() == zeran::kWordListSize);
  for (std::size_t i = 0; i < list->words.size(); ++i) {
    const auto& word = list->words[i];
    FUZZ_CHECK(!word.empty() && word[0] != '#');
    FUZZ_CHECK(word.find('\n') == std::string::npos);
    FUZZ_CHECK(zeran::trimUnicodeSpace(word) == word);
    auto found = list->index.find(word);
    FUZZ_CHECK(found != list->index.end() && found->second == static_cast<int>(i));
  }
  return 0;
}
