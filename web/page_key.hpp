#pragma once
// The page keys. Every page the server hands out carries a key of its own,
// drawn afresh for that page load and sent nowhere else, and an id that
// names it. A page's calls are sealed under its key (web/sealed_call.hpp),
// so a page that someone else obtained (a stolen link, a read command line)
// covers no other page, and whatever holds the port once this server has
// stopped reads nothing and can answer nothing a page accepts.
//
// The server keeps a bounded set of live keys; when it is full, the key used
// least recently makes room, so a page in use keeps its key while a burst of
// page loads goes on.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "engine/secret.hpp"

namespace zeran {

inline constexpr std::size_t kPageKeyBytes = 32;
// As 32 lower-case hex characters.
inline constexpr std::size_t kPageIdBytes = 16;
// Pages whose keys are kept at once.
inline constexpr std::size_t kLivePageKeys = 32;

// What a page is filled with: its id and its key, both as lower-case hex.
struct IssuedPageKey {
  std::string id;
  SecretText keyHex;
};

class PageKeys {
 public:
  explicit PageKeys(std::size_t capacity) : capacity_(capacity) {}
  PageKeys(const PageKeys&) = delete;
  PageKeys& operator=(const PageKeys&) = delete;

  // A fresh id and key from the random source, now live; the key used least
  // recently is dropped when the set is full.
  Result<IssuedPageKey> issue();

  // The key of a live page, which now counts as just used; nothing for an id
  // that is not (or no longer) live. Every live id is compared in constant
  // time, so the time taken says nothing about which ids are live.
  std::optional<SecretBytes> use(std::string_view id);

  // Whether `id` is live, without counting as a use.
  bool live(std::string_view id);

  std::size_t size();

 private:
  struct Entry {
    std::string id;
    SecretBytes key;
    std::uint64_t lastUse = 0;
  };
  Entry* find(std::string_view id);

  const std::size_t capacity_;
  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

// The process-wide set, holding kLivePageKeys keys.
PageKeys& pageKeys();

}  // namespace zeran
