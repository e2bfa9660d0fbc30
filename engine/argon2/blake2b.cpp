/*
 * Implements unkeyed BLAKE2b and the variable-length hash H' that Argon2 builds from it. A Blake2b
 * object gathers input one block at a time and compresses a full block only once more input
 * arrives. finish then compresses the last, zero-padded block with the final flag. finish and the
 * destructor wipe the state, so each object yields one digest. blake2bLong prefixes the output
 * length to the input, and for outputs longer than one digest it chains digests, sending out 32
 * bytes of each.
 */
#include "engine/argon2/blake2b.hpp"

#include <algorithm>
#include <cstring>

#include "engine/secret.hpp"

namespace zeran::argon2 {
namespace {

// These are the starting chaining values, which are also the second half of the working vector in
// every compression.
constexpr std::uint64_t kIv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                  0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                  0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// There is one row per round of compress; row r gives the order in which g takes the message
// words.
constexpr std::uint8_t kSigma[12][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                         {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
                                         {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
                                         {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
                                         {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
                                         {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
                                         {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
                                         {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
                                         {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
                                         {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
                                         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                         {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};

// Only called with n from 1 to 63, so neither shift is by 64.
inline std::uint64_t rotr(std::uint64_t x, unsigned n) { return (x >> n) | (x << (64 - n)); }

// Reads little-endian whatever the host's order is; store64 writes the same way.
inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline void store64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Blake2b::Blake2b(std::size_t digestSize) : digestSize_(digestSize) {
  std::copy(std::begin(kIv), std::end(kIv), h_);
  // Parameter block: digest length, no key, fanout 1, depth 1.
  h_[0] ^= 0x01010000 ^ static_cast<std::uint64_t>(digestSize);
}

Blake2b::~Blake2b() {
  wipeMemory(h_, sizeof h_);
  wipeMemory(buffer_, sizeof buffer_);
}

void Blake2b::compress(bool last) {
  std::uint64_t m[16];
  std::uint64_t v[16];
  for (int i = 0; i < 16; ++i) m[i] = load64(buffer_ + 8 * i);
  for (int i = 0; i < 8; ++i) {
    v[i] = h_[i];
    v[i + 8] = kIv[i];
  }
  // The counter holds the bytes hashed through the end of this block; its upper word, v[13], is
  // never changed.
  v[12] ^= counter_;  // messages here stay far below 2^64 bytes
  // Inverting v[14] marks the final block.
  if (last) v[14] = ~v[14];
  auto g = [&](int r, int i, int a, int b, int c, int d) {
    v[a] = v[a] + v[b] + m[kSigma[r][2 * i]];
    v[d] = rotr(v[d] ^ v[a], 32);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 24);
    v[a] = v[a] + v[b] + m[kSigma[r][2 * i + 1]];
    v[d] = rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 63);
  };
  for (int r = 0; r < 12; ++r) {
    g(r, 0, 0, 4, 8, 12);
    g(r, 1, 1, 5, 9, 13);
    g(r, 2, 2, 6, 10, 14);
    g(r, 3, 3, 7, 11, 15);
    g(r, 4, 0, 5, 10, 15);
    g(r, 5, 1, 6, 11, 12);
    g(r, 6, 2, 7, 8, 13);
    g(r, 7, 3, 4, 9, 14);
  }
  // Both halves of the working vector are folded into the chaining value.
  for (int i = 0; i < 8; ++i) h_[i] ^= v[i] ^ v[i + 8];
  wipeMemory(m, sizeof m);
  wipeMemory(v, sizeof v);
}

void Blake2b::update(std::span<const std::uint8_t> data) {
  // The last block must be compressed with the final flag, so a full buffer
  // is only compressed once more data arrives.
  while (!data.empty()) {
    if (buffered_ == sizeof buffer_) {
      // The counter is raised before compressing, so it includes the block being compressed.
      counter_ += sizeof buffer_;
      compress(false);
      buffered_ = 0;
    }
    std::size_t take = std::min(data.size(), sizeof buffer_ - buffered_);
    std::memcpy(buffer_ + buffered_, data.data(), take);
    buffered_ += take;
    data = data.subspan(take);
  }
}

void Blake2b::updateLe32(std::uint32_t value) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  update(bytes);
}

void Blake2b::finish(std::span<std::uint8_t> out) {
  // The last block counts only its real bytes. Empty input compresses one all-zero block with a
  // counter of 0.
  counter_ += buffered_;
  std::memset(buffer_ + buffered_, 0, sizeof buffer_ - buffered_);
  compress(true);
  std::uint8_t digest[kMaxDigest];
  for (int i = 0; i < 8; ++i) store64(digest + 8 * i, h_[i]);
  // At most digestSize_ bytes are copied; any further bytes of out are left untouched.
  std::memcpy(out.data(), digest, std::min(out.size(), digestSize_));
  wipeMemory(digest, sizeof digest);
  // With the state wiped, the object gives no meaningful digest again.
  wipeMemory(h_, sizeof h_);
  wipeMemory(buffer_, sizeof buffer_);
  buffered_ = 0;
}

void blake2bLong(std::span<std::uint8_t> out, std::span<const std::uint8_t> input) {
  // The length is taken as 32 bits; checkParameters keeps tags below 2^32 bytes.
  const auto total = static_cast<std::uint32_t>(out.size());
  if (out.size() <= Blake2b::kMaxDigest) {
    Blake2b h(out.size());
    h.updateLe32(total);
    h.update(input);
    h.finish(out);
    return;
  }
  // V1 = H^64(LE32(T) || A), V(i+1) = H^64(V(i)); the first 32 bytes of each
  // V go out, and the last digest is cut to what is left, whole.
  std::uint8_t v[Blake2b::kMaxDigest];
  {
    Blake2b h(Blake2b::kMaxDigest);
    h.updateLe32(total);
    h.update(input);
    h.finish(v);
  }
  std::size_t done = 0;
  // For example, 100 bytes out with kMaxDigest 64: V1 gives 32 bytes, V2 gives 32, and V3 is made
  // as a 36-byte digest and copied whole, for 32 + 32 + 36 bytes.
  while (out.size() - done > Blake2b::kMaxDigest) {
    std::memcpy(out.data() + done, v, 32);
    done += 32;
    std::size_t next = std::min(out.size() - done, Blake2b::kMaxDigest);
    Blake2b h(next);
    h.update(v);
    // The last digest is made at the length still needed, not cut from a 64-byte one. Its value
    // differs, since the digest length is in the parameter block.
    h.finish({v, next});
  }
  std::memcpy(out.data() + done, v, out.size() - done);
  wipeMemory(v, sizeof v);
}

}  // namespace zeran::argon2
