// The compression function G in plain 64-bit arithmetic: the kernel every
// processor can run, and the one the vector kernels are checked against.
#include <cstring>

#include "engine/argon2/compress.hpp"

namespace zeran::argon2 {
namespace {

inline std::uint64_t rotr(std::uint64_t x, unsigned n) { return (x >> n) | (x << (64 - n)); }

// BlaMka: the BLAKE2b addition with an extra 2 * lo32(x) * lo32(y).
inline std::uint64_t blamka(std::uint64_t x, std::uint64_t y) {
  return x + y + 2 * (x & 0xffffffff) * (y & 0xffffffff);
}

inline void g(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d) {
  a = blamka(a, b);
  d = rotr(d ^ a, 32);
  c = blamka(c, d);
  b = rotr(b ^ c, 24);
  a = blamka(a, b);
  d = rotr(d ^ a, 16);
  c = blamka(c, d);
  b = rotr(b ^ c, 63);
}

// The permutation P over 16 words given by their positions in the block.
inline void permute(std::uint64_t* q, const unsigned (&at)[16]) {
  std::uint64_t& v0 = q[at[0]];
  std::uint64_t& v1 = q[at[1]];
  std::uint64_t& v2 = q[at[2]];
  std::uint64_t& v3 = q[at[3]];
  std::uint64_t& v4 = q[at[4]];
  std::uint64_t& v5 = q[at[5]];
  std::uint64_t& v6 = q[at[6]];
  std::uint64_t& v7 = q[at[7]];
  std::uint64_t& v8 = q[at[8]];
  std::uint64_t& v9 = q[at[9]];
  std::uint64_t& v10 = q[at[10]];
  std::uint64_t& v11 = q[at[11]];
  std::uint64_t& v12 = q[at[12]];
  std::uint64_t& v13 = q[at[13]];
  std::uint64_t& v14 = q[at[14]];
  std::uint64_t& v15 = q[at[15]];
  g(v0, v4, v8, v12);
  g(v1, v5, v9, v13);
  g(v2, v6, v10, v14);
  g(v3, v7, v11, v15);
  g(v0, v5, v10, v15);
  g(v1, v6, v11, v12);
  g(v2, v7, v8, v13);
  g(v3, v4, v9, v14);
}

}  // namespace

void compressPortable(const Block* prev, const Block* ref, Block* out, bool xorInto) {
  Block r;
  Block q;
  for (std::size_t i = 0; i < kBlockWords; ++i) r.v[i] = prev->v[i] ^ ref->v[i];
  std::memcpy(q.v, r.v, sizeof q.v);
  // Rows: words 16i .. 16i+15.
  for (unsigned i = 0; i < 8; ++i) {
    const unsigned at[16] = {16 * i,      16 * i + 1,  16 * i + 2,  16 * i + 3,
                             16 * i + 4,  16 * i + 5,  16 * i + 6,  16 * i + 7,
                             16 * i + 8,  16 * i + 9,  16 * i + 10, 16 * i + 11,
                             16 * i + 12, 16 * i + 13, 16 * i + 14, 16 * i + 15};
    permute(q.v, at);
  }
  // Columns: the word pairs 2i, 2i+1 of every row.
  for (unsigned i = 0; i < 8; ++i) {
    const unsigned at[16] = {2 * i,      2 * i + 1,  2 * i + 16,  2 * i + 17,
                             2 * i + 32, 2 * i + 33, 2 * i + 48,  2 * i + 49,
                             2 * i + 64, 2 * i + 65, 2 * i + 80,  2 * i + 81,
                             2 * i + 96, 2 * i + 97, 2 * i + 112, 2 * i + 113};
    permute(q.v, at);
  }
  if (xorInto) {
    for (std::size_t i = 0; i < kBlockWords; ++i) out->v[i] ^= q.v[i] ^ r.v[i];
  } else {
    for (std::size_t i = 0; i < kBlockWords; ++i) out->v[i] = q.v[i] ^ r.v[i];
  }
}

}  // namespace zeran::argon2
