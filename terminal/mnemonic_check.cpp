#include "terminal/mnemonic_check.hpp"

#include <algorithm>
#include <string>

#include "engine/bip39_scheme.hpp"
#include "engine/modes.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"
#include "terminal/output.hpp"
#include "terminal/split_words.hpp"

namespace zeran {

namespace {

// zeran counts are tried first; the two sets do not overlap, so the order
// only matters if they ever do.
const Mode* detectMode(int count) {
  static constexpr Mode kOrder[] = {kModeZeran, kModeBip39};
  for (const Mode& mode : kOrder) {
    if (isValidWordCount(mode, count)) return &mode;
  }
  return nullptr;
}

void addLine(MnemonicCheck& check, std::string text, std::string_view color) {
  check.output.push_back({std::move(text), color});
  check.output.push_back({"\n", {}});
}

MnemonicCheck failWith(MnemonicCheck check, std::string text) {
  addLine(check, std::move(text), colorRed);
  check.exitStatus = 1;
  return check;
}

}  // namespace

SecretText lookupForm(std::string_view word) {
  std::string lower = toLowerUnicode(trimUnicodeSpace(word));
  SecretText form = nfkd(lower);
  // A word of a phrase is part of a secret; the std::string copy is wiped by
  // hand because no allocator sees a short string's bytes.
  wipeMemory(lower.data(), lower.size());
  return form;
}

MnemonicCheck checkMnemonicLine(std::string_view line) {
  MnemonicCheck check;
  const std::vector<std::string_view> words = splitWords(line);
  const int count = static_cast<int>(words.size());

  const Mode* mode = detectMode(count);
  if (mode == nullptr)
    return failWith(std::move(check), "❌ Invalid word count: " + std::to_string(count));
  const std::string modeName = toUpperUnicode(*mode);
  check.output.push_back({"\n", {}});
  addLine(check, "📋 Detected mode: " + modeName, colorPurple);

  auto list = getWordlist();
  if (!list)
    return failWith(std::move(check), "❌ Failed to load wordlist: " + list.error().message());

  std::vector<SecretText> forms;
  forms.reserve(words.size());
  std::string misses;
  for (std::size_t i = 0; i < words.size(); ++i) {
    forms.push_back(lookupForm(words[i]));
    if (list->index->contains(forms.back().view())) continue;
    if (!misses.empty()) misses += ", ";
    misses += std::to_string(i + 1) + ":" + std::string(words[i]);
  }
  if (!misses.empty()) return failWith(std::move(check), "❌ Invalid words: " + misses);

  if (*mode == kModeBip39) {
    std::vector<std::string_view> views;
    views.reserve(forms.size());
    for (const auto& form : forms) views.push_back(form.view());
    if (!verifyBIP39Checksum(views)) return failWith(std::move(check), "❌ Invalid BIP39 checksum");
  }

  check.output.push_back({"\n", {}});
  addLine(check, "✅ Valid mnemonic!", colorGreen);
  check.output.push_back({"   Word Count:  " + std::to_string(count) + "\n", {}});
  check.output.push_back({"   Mode:        " + modeName + "\n", {}});
  return check;
}

}  // namespace zeran
