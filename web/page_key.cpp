#include "web/page_key.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/crypto.hpp"
#include "engine/hex.hpp"

namespace zeran {

Result<IssuedPageKey> PageKeys::issue() {
  std::array<std::uint8_t, kPageIdBytes> rawId{};
  SecretBytes key(kPageKeyBytes);
  if (auto err = randomBytes(rawId)) return std::unexpected(*err);
  if (auto err = randomBytes(key.span())) return std::unexpected(*err);
  IssuedPageKey issued{toHex(rawId), SecretText()};
  issued.keyHex.reserve(kPageKeyBytes * 2);
  for (const std::uint8_t byte : key.span()) appendHexByte(issued.keyHex, byte);

  const std::lock_guard lock(mutex_);
  if (entries_.size() >= capacity_ && !entries_.empty()) {
    const auto stalest =
        std::min_element(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    entries_.erase(stalest);
  }
  entries_.push_back(Entry{issued.id, std::move(key), ++clock_});
  return issued;
}

PageKeys::Entry* PageKeys::find(std::string_view id) {
  Entry* found = nullptr;
  for (Entry& entry : entries_) {
    const bool same =
        id.size() == entry.id.size() && constantTimeEquals(asBytes(id), asBytes(entry.id));
    if (same) found = &entry;
  }
  return found;
}

std::optional<SecretBytes> PageKeys::use(std::string_view id) {
  const std::lock_guard lock(mutex_);
  Entry* entry = find(id);
  if (!entry) return std::nullopt;
  entry->lastUse = ++clock_;
  return SecretBytes(entry->key.span());
}

bool PageKeys::live(std::string_view id) {
  const std::lock_guard lock(mutex_);
  return find(id) != nullptr;
}

std::size_t PageKeys::size() {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

PageKeys& pageKeys() {
  static PageKeys keys(kLivePageKeys);
  return keys;
}

}  // namespace zeran
