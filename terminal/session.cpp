#include "terminal/session.hpp"

#include <array>
#include <mutex>

namespace zeran {

std::atomic<bool> altScreenActive{false};
ActiveSecret activeSecret;

namespace {

// Guards the storage of activeSecret against being replaced by one flow while
// the other wipes it: a store and a wipe never overlap, so the wipe never
// writes into a block that is being freed. Held for a pointer swap or a wipe
// only, never across input or a derivation.
std::mutex& storageMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void ActiveSecret::store(SecretText secret) {
  std::lock_guard lock(storageMutex());
  text_ = std::move(secret);
}

// A wipe on the signal task can overlap a read of the main flow (the engine
// normalises the secret at the start of a derivation). It cannot tear
// anything that matters: the block is overwritten in place and never freed or
// moved while the process runs (clear keeps the capacity), each byte is
// stored atomically so the reader sees it either as it was or as zero, and
// the handler ends the process microseconds later, long before a derivation
// started from a half-wiped secret could show anything (Argon2id or PBKDF2
// runs for at least milliseconds after the last read). The store is the
// compiler's builtin: libc++ 16, the aarch64 build's library, has no
// std::atomic_ref.
void ActiveSecret::wipe() noexcept {
  std::lock_guard lock(storageMutex());
  char* bytes = text_.data();
  for (std::size_t i = 0; i < text_.size(); ++i) {
    __atomic_store_n(&bytes[i], '\0', __ATOMIC_RELAXED);
  }
  text_.clear();
}

void zeroSecret(ActiveSecret& secret) noexcept { secret.wipe(); }

namespace {

// A command holds a handful of secrets at once; a full table leaves a text
// unregistered rather than failing the command (it is still wiped when it
// goes out of scope).
std::array<SecretText*, 8> liveSecrets{};

std::mutex& liveSecretsMutex() {
  static std::mutex mutex;
  return mutex;
}

void overwrite(SecretText& text) noexcept {
  char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    __atomic_store_n(&bytes[i], '\0', __ATOMIC_RELAXED);
  }
}

}  // namespace

LiveSecret::LiveSecret(SecretText& text) noexcept : text_(nullptr) {
  std::lock_guard lock(liveSecretsMutex());
  for (SecretText*& slot : liveSecrets) {
    if (slot == nullptr) {
      slot = &text;
      text_ = &text;
      return;
    }
  }
}

LiveSecret::~LiveSecret() {
  if (text_ == nullptr) return;
  // Blocks for good once the interrupt handler holds the lock: the process
  // ends under it before the text could be freed.
  std::lock_guard lock(liveSecretsMutex());
  for (SecretText*& slot : liveSecrets) {
    if (slot == text_) slot = nullptr;
  }
}

void wipeLiveSecrets() noexcept {
  // Taken and never given back: no registered text is freed while, or after,
  // it is overwritten here.
  liveSecretsMutex().lock();
  for (SecretText* text : liveSecrets) {
    if (text != nullptr) overwrite(*text);
  }
}

}  // namespace zeran
