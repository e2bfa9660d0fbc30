// The compression function G with NEON (every ARM64 processor has it; on
// 32-bit ARM the kernel choice asks the processor first). Each
// 128-bit register holds a word pair, so that a round over rows and a round
// over columns are the same code on differently strided pairs, and the
// diagonals need only pairwise extracts.
#include <arm_neon.h>

#include "engine/argon2/compress.hpp"

namespace zeran::argon2 {
namespace {

using V = uint64x2_t;

[[gnu::always_inline]] inline V blamka(V x, V y) {
  const V m = vmull_u32(vmovn_u64(x), vmovn_u64(y));
  return vaddq_u64(vaddq_u64(x, y), vaddq_u64(m, m));
}

[[gnu::always_inline]] inline V rotr32(V x) {
  return vreinterpretq_u64_u32(vrev64q_u32(vreinterpretq_u32_u64(x)));
}
#if defined(__aarch64__)
[[gnu::always_inline]] inline V rotr24(V x) {
  static const uint8_t k[16] = {3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10};
  return vreinterpretq_u64_u8(vqtbl1q_u8(vreinterpretq_u8_u64(x), vld1q_u8(k)));
}
[[gnu::always_inline]] inline V rotr16(V x) {
  static const uint8_t k[16] = {2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9};
  return vreinterpretq_u64_u8(vqtbl1q_u8(vreinterpretq_u8_u64(x), vld1q_u8(k)));
}
#else
// 32-bit NEON has no 16-byte table lookup: shift and insert.
[[gnu::always_inline]] inline V rotr24(V x) { return vsriq_n_u64(vshlq_n_u64(x, 40), x, 24); }
[[gnu::always_inline]] inline V rotr16(V x) { return vsriq_n_u64(vshlq_n_u64(x, 48), x, 16); }
#endif
[[gnu::always_inline]] inline V rotr63(V x) { return vsriq_n_u64(vshlq_n_u64(x, 1), x, 63); }

// Two G functions side by side, one per 64-bit lane.
[[gnu::always_inline]] inline void g(V& a, V& b, V& c, V& d) {
  a = blamka(a, b);
  d = rotr32(veorq_u64(d, a));
  c = blamka(c, d);
  b = rotr24(veorq_u64(b, c));
  a = blamka(a, b);
  d = rotr16(veorq_u64(d, a));
  c = blamka(c, d);
  b = rotr63(veorq_u64(b, c));
}

// P over the eight word pairs x[0..7] = (v0,v1) .. (v14,v15).
[[gnu::always_inline]] inline void round(V* x) {
  g(x[0], x[2], x[4], x[6]);
  g(x[1], x[3], x[5], x[7]);
  V b0 = vextq_u64(x[2], x[3], 1);
  V b1 = vextq_u64(x[3], x[2], 1);
  V d0 = vextq_u64(x[7], x[6], 1);
  V d1 = vextq_u64(x[6], x[7], 1);
  g(x[0], b0, x[5], d0);
  g(x[1], b1, x[4], d1);
  x[2] = vextq_u64(b1, b0, 1);
  x[3] = vextq_u64(b0, b1, 1);
  x[6] = vextq_u64(d0, d1, 1);
  x[7] = vextq_u64(d1, d0, 1);
}

}  // namespace

void compressNeon(const Block* prev, const Block* ref, Block* out, bool xorInto) {
  Block q;
#pragma GCC unroll 8
  for (unsigned r = 0; r < 8; ++r) {
    V x[8];
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned w = 16 * r + 2 * k;
      x[k] = veorq_u64(vld1q_u64(prev->v + w), vld1q_u64(ref->v + w));
    }
    round(x);
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) vst1q_u64(q.v + 16 * r + 2 * k, x[k]);
  }
#pragma GCC unroll 8
  for (unsigned i = 0; i < 8; ++i) {
    V x[8];
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) x[k] = vld1q_u64(q.v + 16 * k + 2 * i);
    round(x);
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned w = 16 * k + 2 * i;
      V z = veorq_u64(x[k], veorq_u64(vld1q_u64(prev->v + w), vld1q_u64(ref->v + w)));
      if (xorInto) z = veorq_u64(z, vld1q_u64(out->v + w));
      vst1q_u64(out->v + w, z);
    }
  }
}

}  // namespace zeran::argon2
