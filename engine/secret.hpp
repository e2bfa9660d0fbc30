#pragma once
// Memory that held a secret is wiped before it is given back. Everything that
// carries the master secret, the passphrase or material derived from them
// lives in SecretBuffer: vector-backed on purpose, because a std::string keeps
// short values inside the object itself, where no allocator sees them and
// nothing wipes them.
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zeran {

// The one wipe primitive of the program; the compiler may not elide it.
void wipeMemory(void* data, std::size_t size) noexcept;

// Storage for secret buffers. Small blocks get whole pages of their own, kept
// out of swap (mlock, where RLIMIT_MEMLOCK allows; refusal is tolerated) and
// out of core dumps (MADV_DONTDUMP); whole pages, because locking is per page
// and a shared page would be unlocked by its neighbour's release. Large
// blocks (the Argon2id area has its own allocator) come from the heap as
// they are. Both are wiped before release.
void* allocateSecretStorage(std::size_t size);
void releaseSecretStorage(void* data, std::size_t size) noexcept;

template <class T>
struct WipingAllocator {
  // The wipe reaches the elements' own bytes only: an element that owns
  // memory elsewhere (a std::string's heap text) would leave it unwiped.
  static_assert(std::is_trivially_copyable_v<T>, "wiping storage holds plain bytes only");
  // Blocks come from operator new without an alignment argument.
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned element type");
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocateSecretStorage(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { releaseSecretStorage(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::size_t size) : bytes_(size) {}
  SecretBuffer(const T* data, std::size_t size) : bytes_(data, data + size) {}
  explicit SecretBuffer(std::span<const T> data) : bytes_(data.begin(), data.end()) {}
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  SecretBuffer(SecretBuffer&&) noexcept = default;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept {
    if (this != &other) {
      clear();
      bytes_ = std::move(other.bytes_);
    }
    return *this;
  }
  ~SecretBuffer() { clear(); }

  T* data() { return bytes_.data(); }
  const T* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::span<T> span() { return {bytes_.data(), bytes_.size()}; }
  std::span<const T> span() const { return {bytes_.data(), bytes_.size()}; }
  T& operator[](std::size_t i) { return bytes_[i]; }
  const T& operator[](std::size_t i) const { return bytes_[i]; }

  // Growth goes through the wiping allocator, so old blocks are wiped too.
  void reserve(std::size_t n) { bytes_.reserve(n); }
  void resize(std::size_t n) { bytes_.resize(n); }
  void push_back(T value) { bytes_.push_back(value); }
  void append(std::span<const T> more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
  // Drops the tail; the dropped elements are wiped in place.
  void truncate(std::size_t n) {
    if (n < bytes_.size()) {
      wipeMemory(bytes_.data() + n, (bytes_.size() - n) * sizeof(T));
      bytes_.resize(n);
    }
  }

  // Wipes the contents in place, then empties the buffer (capacity is kept
  // until destruction, where the allocator wipes it again).
  void clear() noexcept {
    if (!bytes_.empty()) wipeMemory(bytes_.data(), bytes_.size() * sizeof(T));
    bytes_.clear();
  }

 private:
  std::vector<T, WipingAllocator<T>> bytes_;
};

// UTF-8 text that is secret (master secret, passphrase, their NFKD forms, the
// salt input text, a phrase).
class SecretText : public SecretBuffer<char> {
 public:
  SecretText() = default;
  explicit SecretText(std::size_t size) : SecretBuffer<char>(size) {}
  explicit SecretText(std::string_view text) : SecretBuffer<char>(text.data(), text.size()) {}
  std::string_view view() const { return {data(), size()}; }
  void append(std::string_view more) { SecretBuffer<char>::append({more.data(), more.size()}); }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(data()), size()};
  }
};

// Secret bytes (Argon2id password, key material, entropy, derived salt).
using SecretBytes = SecretBuffer<std::uint8_t>;

}  // namespace zeran
