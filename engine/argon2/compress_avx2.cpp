// The compression function G with AVX2. Compiled with -mavx2 and called only
// when the processor has it. Rows are worked on as four 4-word registers,
// diagonalised by lane permutes; columns two at a time, each 128-bit lane
// holding one column's word pair, so their diagonals need in-lane shuffles
// only. Nothing here may include a header with inline functions shared with
// the rest of the program (they would be built for AVX2 too).
#include <immintrin.h>

#include "engine/argon2/compress.hpp"

namespace zeran::argon2 {
namespace {

using V = __m256i;

[[gnu::always_inline]] inline V blamka(V x, V y) {
  const V m = _mm256_mul_epu32(x, y);
  return _mm256_add_epi64(_mm256_add_epi64(x, y), _mm256_add_epi64(m, m));
}

[[gnu::always_inline]] inline V rotr32(V x) {
  return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
}
[[gnu::always_inline]] inline V rotr24(V x) {
  const V k = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4, 5, 6, 7,
                               0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
  return _mm256_shuffle_epi8(x, k);
}
[[gnu::always_inline]] inline V rotr16(V x) {
  const V k = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3, 4, 5, 6,
                               7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
  return _mm256_shuffle_epi8(x, k);
}
[[gnu::always_inline]] inline V rotr63(V x) {
  return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
}

// Four G functions side by side, one per 64-bit lane.
[[gnu::always_inline]] inline void g(V& a, V& b, V& c, V& d) {
  a = blamka(a, b);
  d = rotr32(_mm256_xor_si256(d, a));
  c = blamka(c, d);
  b = rotr24(_mm256_xor_si256(b, c));
  a = blamka(a, b);
  d = rotr16(_mm256_xor_si256(d, a));
  c = blamka(c, d);
  b = rotr63(_mm256_xor_si256(b, c));
}

// P over one row held as a = v0..v3, b = v4..v7, c = v8..v11, d = v12..v15.
[[gnu::always_inline]] inline void rowRound(V& a, V& b, V& c, V& d) {
  g(a, b, c, d);
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
  g(a, b, c, d);
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

// P over two columns at once: y[k] holds row k's word pairs of both columns,
// so within each 128-bit lane y[0..7] are the eight pairs (v0,v1) .. (v14,v15).
[[gnu::always_inline]] inline void columnRound(V* y) {
  g(y[0], y[2], y[4], y[6]);
  g(y[1], y[3], y[5], y[7]);
  // Diagonals: (v0,v1) meets (v5,v6), (v10,v11), (v15,v12); (v2,v3) meets
  // (v7,v4), (v8,v9), (v13,v14).
  V b0 = _mm256_alignr_epi8(y[3], y[2], 8);
  V b1 = _mm256_alignr_epi8(y[2], y[3], 8);
  V d0 = _mm256_alignr_epi8(y[6], y[7], 8);
  V d1 = _mm256_alignr_epi8(y[7], y[6], 8);
  g(y[0], b0, y[5], d0);
  g(y[1], b1, y[4], d1);
  y[2] = _mm256_alignr_epi8(b0, b1, 8);
  y[3] = _mm256_alignr_epi8(b1, b0, 8);
  y[6] = _mm256_alignr_epi8(d1, d0, 8);
  y[7] = _mm256_alignr_epi8(d0, d1, 8);
}

[[gnu::always_inline]] inline V load(const Block* b, unsigned word) {
  return _mm256_load_si256(reinterpret_cast<const V*>(b->v + word));
}
[[gnu::always_inline]] inline void store(Block* b, unsigned word, V x) {
  _mm256_store_si256(reinterpret_cast<V*>(b->v + word), x);
}

}  // namespace

void compressAvx2(const Block* prev, const Block* ref, Block* out, bool xorInto) {
  Block q;
#pragma GCC unroll 8
  for (unsigned r = 0; r < 8; r += 2) {
    V a0 = _mm256_xor_si256(load(prev, 16 * r), load(ref, 16 * r));
    V b0 = _mm256_xor_si256(load(prev, 16 * r + 4), load(ref, 16 * r + 4));
    V c0 = _mm256_xor_si256(load(prev, 16 * r + 8), load(ref, 16 * r + 8));
    V d0 = _mm256_xor_si256(load(prev, 16 * r + 12), load(ref, 16 * r + 12));
    V a1 = _mm256_xor_si256(load(prev, 16 * r + 16), load(ref, 16 * r + 16));
    V b1 = _mm256_xor_si256(load(prev, 16 * r + 20), load(ref, 16 * r + 20));
    V c1 = _mm256_xor_si256(load(prev, 16 * r + 24), load(ref, 16 * r + 24));
    V d1 = _mm256_xor_si256(load(prev, 16 * r + 28), load(ref, 16 * r + 28));
    rowRound(a0, b0, c0, d0);
    rowRound(a1, b1, c1, d1);
    store(&q, 16 * r, a0);
    store(&q, 16 * r + 4, b0);
    store(&q, 16 * r + 8, c0);
    store(&q, 16 * r + 12, d0);
    store(&q, 16 * r + 16, a1);
    store(&q, 16 * r + 20, b1);
    store(&q, 16 * r + 24, c1);
    store(&q, 16 * r + 28, d1);
  }
#pragma GCC unroll 4
  for (unsigned j = 0; j < 4; ++j) {
    V y[8];
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) y[k] = load(&q, 16 * k + 4 * j);
    columnRound(y);
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned w = 16 * k + 4 * j;
      V z = _mm256_xor_si256(y[k], _mm256_xor_si256(load(prev, w), load(ref, w)));
      if (xorInto) z = _mm256_xor_si256(z, load(out, w));
      store(out, w, z);
    }
  }
}

}  // namespace zeran::argon2
