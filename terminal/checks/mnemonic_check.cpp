#include "terminal/checks/mnemonic_check.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "console/output.hpp"
#include "console/quote.hpp"
#include "engine/bip39_scheme.hpp"
#include "engine/modes.hpp"
#include "engine/unicode.hpp"
#include "engine/wordlist.hpp"
#include "terminal/checks/word_suggestions.hpp"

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

// A zeran phrase has no checksum, so "valid" says little about a copy; the
// command that can say more is named after every verdict on one.
void addNoChecksumNote(MnemonicCheck& check) {
  addText(check,
          "💡 A ZERAN phrase has no checksum: this only checks that each word is in the list. "
          "To compare a written copy with your secret, run zeran check.\n");
}

// A rejected word as it was typed, written back shown and never obeyed: an
// escape sequence in it appears quoted, as the option parser quotes values.
void appendTyped(SecretText& out, std::string_view word) {
  if (needsQuoting(word)) {
    appendQuoted(out, word);
  } else {
    out.append(word);
  }
}

// "   2:timbr - did you mean timber?" for each miss that has close words.
void addSuggestions(MnemonicCheck& check, std::span<const std::string> words,
                    const std::vector<std::string_view>& typed,
                    const std::vector<SecretText>& forms, std::span<const std::size_t> misses) {
  for (std::size_t i : misses) {
    const std::vector<std::string_view> close = suggestWords(forms[i].view(), words);
    if (close.empty()) continue;
    SecretText line("   " + std::to_string(i + 1) + ":");
    appendTyped(line, typed[i]);
    line.append(" - did you mean ");
    for (std::size_t k = 0; k < close.size(); ++k) {
      if (k > 0) line.append(k + 1 == close.size() ? " or " : ", ");
      line.append(close[k]);
    }
    line.append("?\n");
    check.output.push_back({std::move(line), {}});
  }
}

}  // namespace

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
  SecretText verdict;
  std::vector<std::size_t> misses;
  for (std::size_t i = 0; i < words.size(); ++i) {
    forms.push_back(lookupForm(words[i]));
    if (list->index->contains(forms.back().view())) continue;
    verdict.append(verdict.empty() ? "❌ Invalid words: " : ", ");
    verdict.append(std::to_string(i + 1) + ":");
    appendTyped(verdict, words[i]);
    misses.push_back(i);
  }
  if (!misses.empty()) {
    check = failWith(std::move(check), std::move(verdict));
    addSuggestions(check, list->words, words, forms, misses);
    if (*mode == kModeZeran) addNoChecksumNote(check);
    return check;
  }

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
  if (*mode == kModeZeran) addNoChecksumNote(check);
  return check;
}

}  // namespace zeran
