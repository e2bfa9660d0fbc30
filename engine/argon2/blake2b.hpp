#pragma once
// BLAKE2b (RFC 7693) with a variable digest length, unkeyed: the hash H of
// Argon2id, and H', its variable-length extension (RFC 9106, section 3.3).
#include <cstddef>
#include <cstdint>
#include <span>

namespace zeran::argon2 {

class Blake2b {
 public:
  static constexpr std::size_t kMaxDigest = 64;

  // `digestSize` from 1 to 64 bytes.
  explicit Blake2b(std::size_t digestSize);
  Blake2b(const Blake2b&) = delete;
  Blake2b& operator=(const Blake2b&) = delete;
  // The state held the hashed data (passwords among it): wiped here.
  ~Blake2b();

  void update(std::span<const std::uint8_t> data);
  void updateLe32(std::uint32_t value);
  // Writes the digest (out.size() must equal the digest size) and wipes the state.
  void finish(std::span<std::uint8_t> out);

 private:
  void compress(bool last);

  std::uint64_t h_[8];
  std::uint64_t counter_ = 0;
  std::uint8_t buffer_[128];
  std::size_t buffered_ = 0;
  std::size_t digestSize_;
};

// H'^T(input): a digest of out.size() bytes (any length from 1), built from
// chained 64-byte BLAKE2b digests when longer than 64 bytes.
void blake2bLong(std::span<std::uint8_t> out, std::span<const std::uint8_t> input);

}  // namespace zeran::argon2
