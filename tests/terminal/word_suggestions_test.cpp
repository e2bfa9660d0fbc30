#include "terminal/checks/word_suggestions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/wordlist.hpp"

namespace zeran {
namespace {

TEST(EditDistance, TranspositionCountsAsOne) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t want;  // with a limit of 2: 3 means "more than 2"
  };
  const Case cases[] = {
      {"timber", "timber", 0}, {"timbr", "timber", 1},  {"timbre", "timber", 1},
      {"itmber", "timber", 1}, {"tmibre", "timber", 2}, {"abandno", "abandon", 1},
      {"", "zoo", 3},          {"zoo", "", 3},          {"abcdef", "fedcba", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(editDistance(c.a, c.b, 2), c.want);
  }
}

TEST(SuggestWords, Table) {
  auto list = getWordlist();
  ASSERT_TRUE(list) << list.error().message();
  struct Case {
    const char* typed;  // in lookup form
    std::vector<std::string_view> want;
  };
  const Case cases[] = {
      {"timbr", {"timber"}},             // a letter left out
      {"tinber", {"timber"}},            // a letter wrong
      {"abandno", {"abandon"}},          // two letters swapped
      {"aban", {"abandon"}},             // four letters name the word
      {"abanxyzq", {"abandon"}},         // ... whatever follows them
      {"sketchy", {"sketch"}},           // prefix and distance agree
      {"skix", {"six", "ski", "skin"}},  // several at one edit, at most three
      {"zzzzzzzz", {}},                  // nothing close
      {"qq", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(suggestWords(c.typed, list->words), c.want);
  }
}

}  // namespace
}  // namespace zeran
