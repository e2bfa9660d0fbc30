// The compression function G with AVX-512F. Compiled with -mavx512f and
// called only when the processor has it. The whole block stays in sixteen
// 512-bit registers (q[2r] and q[2r+1] are row r): rows are regrouped two by
// two into four-word registers for their rounds; the column rounds work on
// the registers as they are, each 128-bit lane holding one column's word
// pair. Nothing here may include a header with inline functions shared with
// the rest of the program (they would be built for AVX-512 too).
#include <immintrin.h>

#include "engine/argon2/compress.hpp"

namespace zeran::argon2 {
namespace {

using V = __m512i;

[[gnu::always_inline]] inline V blamka(V x, V y) {
  const V m = _mm512_mul_epu32(x, y);
  return _mm512_add_epi64(_mm512_add_epi64(x, y), _mm512_add_epi64(m, m));
}

[[gnu::always_inline]] inline void g(V& a, V& b, V& c, V& d) {
  a = blamka(a, b);
  d = _mm512_ror_epi64(_mm512_xor_si512(d, a), 32);
  c = blamka(c, d);
  b = _mm512_ror_epi64(_mm512_xor_si512(b, c), 24);
  a = blamka(a, b);
  d = _mm512_ror_epi64(_mm512_xor_si512(d, a), 16);
  c = blamka(c, d);
  b = _mm512_ror_epi64(_mm512_xor_si512(b, c), 63);
}

// P over rows r and r+1 (e = words 0..7, o = words 8..15 of each): regroup
// into a = v0..v3, b = v4..v7, c = v8..v11, d = v12..v15 of both rows, one
// row per 256-bit half, and diagonalise within the halves.
[[gnu::always_inline]] inline void rowPairRound(V& e0, V& o0, V& e1, V& o1) {
  V a = _mm512_shuffle_i64x2(e0, e1, 0x44);
  V b = _mm512_shuffle_i64x2(e0, e1, 0xee);
  V c = _mm512_shuffle_i64x2(o0, o1, 0x44);
  V d = _mm512_shuffle_i64x2(o0, o1, 0xee);
  g(a, b, c, d);
  b = _mm512_permutex_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
  c = _mm512_permutex_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm512_permutex_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
  g(a, b, c, d);
  b = _mm512_permutex_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
  c = _mm512_permutex_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm512_permutex_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
  e0 = _mm512_shuffle_i64x2(a, b, 0x44);
  e1 = _mm512_shuffle_i64x2(a, b, 0xee);
  o0 = _mm512_shuffle_i64x2(c, d, 0x44);
  o1 = _mm512_shuffle_i64x2(c, d, 0xee);
}

// [lo.hi, hi.lo] in every 128-bit lane.
[[gnu::always_inline]] inline V pairAcross(V lo, V hi) {
  return _mm512_castpd_si512(
      _mm512_shuffle_pd(_mm512_castsi512_pd(lo), _mm512_castsi512_pd(hi), 0x55));
}

// P over four columns at once: y0..y7 hold rows 0..7 of those columns, one
// column's word pair per 128-bit lane, i.e. the pairs (v0,v1) .. (v14,v15).
[[gnu::always_inline]] inline void columnRound(V& y0, V& y1, V& y2, V& y3, V& y4, V& y5, V& y6,
                                               V& y7) {
  g(y0, y2, y4, y6);
  g(y1, y3, y5, y7);
  V b0 = pairAcross(y2, y3);
  V b1 = pairAcross(y3, y2);
  V d0 = pairAcross(y7, y6);
  V d1 = pairAcross(y6, y7);
  g(y0, b0, y5, d0);
  g(y1, b1, y4, d1);
  y2 = pairAcross(b1, b0);
  y3 = pairAcross(b0, b1);
  y6 = pairAcross(d0, d1);
  y7 = pairAcross(d1, d0);
}

[[gnu::always_inline]] inline V load(const Block* b, unsigned word) {
  return _mm512_load_si512(b->v + word);
}

}  // namespace

void compressAvx512(const Block* prev, const Block* ref, Block* out, bool xorInto) {
  V q0 = _mm512_xor_si512(load(prev, 0), load(ref, 0));
  V q1 = _mm512_xor_si512(load(prev, 8), load(ref, 8));
  V q2 = _mm512_xor_si512(load(prev, 16), load(ref, 16));
  V q3 = _mm512_xor_si512(load(prev, 24), load(ref, 24));
  V q4 = _mm512_xor_si512(load(prev, 32), load(ref, 32));
  V q5 = _mm512_xor_si512(load(prev, 40), load(ref, 40));
  V q6 = _mm512_xor_si512(load(prev, 48), load(ref, 48));
  V q7 = _mm512_xor_si512(load(prev, 56), load(ref, 56));
  V q8 = _mm512_xor_si512(load(prev, 64), load(ref, 64));
  V q9 = _mm512_xor_si512(load(prev, 72), load(ref, 72));
  V q10 = _mm512_xor_si512(load(prev, 80), load(ref, 80));
  V q11 = _mm512_xor_si512(load(prev, 88), load(ref, 88));
  V q12 = _mm512_xor_si512(load(prev, 96), load(ref, 96));
  V q13 = _mm512_xor_si512(load(prev, 104), load(ref, 104));
  V q14 = _mm512_xor_si512(load(prev, 112), load(ref, 112));
  V q15 = _mm512_xor_si512(load(prev, 120), load(ref, 120));

  rowPairRound(q0, q1, q2, q3);
  rowPairRound(q4, q5, q6, q7);
  rowPairRound(q8, q9, q10, q11);
  rowPairRound(q12, q13, q14, q15);

  columnRound(q0, q2, q4, q6, q8, q10, q12, q14);
  columnRound(q1, q3, q5, q7, q9, q11, q13, q15);

  // out = Q ^ R, R = prev ^ ref read again rather than kept in registers.
  V* o = reinterpret_cast<V*>(out->v);
  const V q[16] = {q0, q1, q2, q3, q4, q5, q6, q7, q8, q9, q10, q11, q12, q13, q14, q15};
  if (xorInto) {
#pragma GCC unroll 16
    for (unsigned k = 0; k < 16; ++k) {
      V z = _mm512_ternarylogic_epi64(q[k], load(prev, 8 * k), load(ref, 8 * k), 0x96);
      _mm512_store_si512(o + k, _mm512_xor_si512(z, _mm512_load_si512(o + k)));
    }
  } else {
#pragma GCC unroll 16
    for (unsigned k = 0; k < 16; ++k) {
      _mm512_store_si512(
          o + k, _mm512_ternarylogic_epi64(q[k], load(prev, 8 * k), load(ref, 8 * k), 0x96));
    }
  }
}

}  // namespace zeran::argon2
