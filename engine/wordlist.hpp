#pragma once
// The 2048-word English list every phrase is made of, loaded once per process
// from the program's embedded "wordlist.txt".
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/embedded_files.hpp"
#include "engine/error.hpp"

namespace zeran {

inline constexpr std::size_t kWordListSize = 2048;

struct WordList {
  std::vector<std::string> words;                   // file order
  std::unordered_map<std::string_view, int> index;  // exact word -> position
};

// Parses the list text: CRLF becomes LF, lines are trimmed of Unicode white
// space, blank lines and lines starting with "#" are skipped; the result must
// hold exactly 2048 distinct words. Pure; used by the one-time load.
Result<WordList> parseWordlist(std::string_view text);

// Runs the load (open, read, parse) at most once and caches the outcome,
// failure included. The process-wide instance reads programFiles(); tests
// make their own over fixtures.
class WordListLoader {
 public:
  explicit WordListLoader(const EmbeddedFiles& files) : files_(files) {}
  MaybeError ensureLoaded();
  // Valid only after ensureLoaded() returned no error.
  const WordList& list() const { return list_; }

 private:
  void load();
  const EmbeddedFiles& files_;
  std::once_flag once_;
  WordList list_;
  MaybeError error_;
};

// The process-wide list.
MaybeError ensureWordlistLoaded();
MaybeError loadWordlist();

struct WordListView {
  std::span<const std::string> words;
  const std::unordered_map<std::string_view, int>* index;
};
Result<WordListView> getWordlist();

// The list as loaded, read without loading (the bip39 scheme relies on the
// front end's earlier load): empty words and an empty index before that.
WordListView loadedWordlist();

}  // namespace zeran
