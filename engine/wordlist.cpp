#include "engine/wordlist.hpp"

#include <unordered_set>

#include "engine/unicode.hpp"

namespace zeran {

Result<WordList> parseWordlist(std::string_view text) {
  WordList list;
  std::size_t pos = 0;
  while (true) {
    std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    // "\r\n" becomes "\n": a CR right before the LF is dropped; a lone CR
    // elsewhere is white space and goes with the trim below.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    line = trimUnicodeSpace(line);
    if (!line.empty() && line.front() != '#') list.words.emplace_back(line);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  if (list.words.size() != kWordListSize) {
    return fail("wordlist has " + std::to_string(list.words.size()) + " words, expected 2048");
  }
  std::unordered_set<std::string_view> seen;
  for (const auto& word : list.words) {
    if (!seen.insert(word).second) return fail("duplicate word: " + word);
  }
  for (std::size_t i = 0; i < list.words.size(); ++i) {
    list.index[list.words[i]] = static_cast<int>(i);
  }
  return list;
}

void WordListLoader::load() {
  auto file = files_.open("wordlist.txt");
  if (!file) {
    error_ = Error::wrap("failed to open embedded wordlist", file.error());
    return;
  }
  auto bytes = (*file)->readAll();
  (*file)->close();
  if (!bytes) {
    error_ = Error::wrap("failed to read embedded wordlist", bytes.error());
    return;
  }
  auto parsed = parseWordlist(std::string_view(bytes->data(), bytes->size()));
  if (!parsed) {
    error_ = parsed.error();
    return;
  }
  list_ = std::move(*parsed);
}

MaybeError WordListLoader::ensureLoaded() {
  std::call_once(once_, [this] { load(); });
  return error_;
}

namespace {
WordListLoader& processLoader() {
  static WordListLoader loader(programFiles());
  return loader;
}
}  // namespace

MaybeError ensureWordlistLoaded() { return processLoader().ensureLoaded(); }

MaybeError loadWordlist() { return ensureWordlistLoaded(); }

Result<WordListView> getWordlist() {
  if (auto err = ensureWordlistLoaded()) return std::unexpected(*err);
  const auto& list = processLoader().list();
  return WordListView{list.words, &list.index};
}

WordListView loadedWordlist() {
  static const std::unordered_map<std::string_view, int> kEmpty;
  auto& loader = processLoader();
  // Only a successful load publishes the list; before it (or after a failure)
  // callers see an empty list.
  if (loader.list().words.size() != kWordListSize) return {{}, &kEmpty};
  return {loader.list().words, &loader.list().index};
}

}  // namespace zeran
