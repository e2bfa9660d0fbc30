#include "terminal/checks/mnemonic_check.hpp"

#include <algorithm>
#include <string>

#include "console/output.hpp"
#include "engine/bip39_scheme.hpp"
#include "engine/modes.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"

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

void addText(MnemonicCheck& check, std::string_view text, std::string_view color = {}) {
  check.output.push_back({SecretText(text), color});
}

void addLine(MnemonicCheck& check, std::string_view text, std::string_view color) {
  addText(check, text, color);
  addText(check, "\n");
}

MnemonicCheck failWith(MnemonicCheck check, SecretText text) {
  check.output.push_back({std::move(text), colorRed});
  addText(check, "\n");
  check.exitStatus = 1;
  return check;
}

MnemonicCheck failWith(MnemonicCheck check, std::string_view text) {
  return failWith(std::move(check), SecretText(text));
}

}  // namespace

SecretText lookupForm(std::string_view word) {
  return nfkd(toLowerUnicodeSecret(trimUnicodeSpace(word)).view());
}

MnemonicCheck checkMnemonicLine(std::string_view line) {
  MnemonicCheck check;
  const std::vector<std::string_view> words = splitAtUnicodeSpace(line);
  const int count = static_cast<int>(words.size());

  const Mode* mode = detectMode(count);
  if (mode == nullptr)
    return failWith(std::move(check), "❌ Invalid word count: " + std::to_string(count));
  const std::string modeName = toUpperUnicode(*mode);
  addText(check, "\n");
  addLine(check, "📋 Detected mode: " + modeName, colorPurple);

  auto list = getWordlist();
  if (!list)
    return failWith(std::move(check), "❌ Failed to load wordlist: " + list.error().message());

  std::vector<SecretText> forms;
  forms.reserve(words.size());
  // The rejected words as typed: part of the secret phrase too.
  SecretText misses;
  for (std::size_t i = 0; i < words.size(); ++i) {
    forms.push_back(lookupForm(words[i]));
    if (list->index->contains(forms.back().view())) continue;
    misses.append(misses.empty() ? "❌ Invalid words: " : ", ");
    misses.append(std::to_string(i + 1) + ":");
    misses.append(words[i]);
  }
  if (!misses.empty()) return failWith(std::move(check), std::move(misses));

  if (*mode == kModeBip39) {
    std::vector<std::string_view> views;
    views.reserve(forms.size());
    for (const auto& form : forms) views.push_back(form.view());
    if (!verifyBIP39Checksum(views)) return failWith(std::move(check), "❌ Invalid BIP39 checksum");
  }

  addText(check, "\n");
  addLine(check, "✅ Valid mnemonic!", colorGreen);
  addText(check, "   Word Count:  " + std::to_string(count) + "\n");
  addText(check, "   Mode:        " + modeName + "\n");
  return check;
}

}  // namespace zeran
