#pragma once
// The compression function G of Argon2 (BlaMka rounds) in one portable and
// several vector forms. Every form computes the same bytes; only the speed
// differs. The vector forms include this header, so it pulls in nothing with
// inline functions (they would be built for the wider unit there).
#include "engine/argon2/block.hpp"

namespace zeran::argon2 {

// out = G(prev, ref), or out ^= G(prev, ref) when `xorInto` (passes after
// the first, version 0x13). `out` aliases neither input.
using CompressFn = void (*)(const Block* prev, const Block* ref, Block* out, bool xorInto);

// Each lives in a translation unit of its own, compiled for its instruction
// set, so that nothing else in the program is built for a wider unit than
// the processor may have.
void compressPortable(const Block* prev, const Block* ref, Block* out, bool xorInto);
#if defined(__x86_64__)
void compressAvx2(const Block* prev, const Block* ref, Block* out, bool xorInto);
void compressAvx512(const Block* prev, const Block* ref, Block* out, bool xorInto);
#endif
#if defined(__aarch64__) || defined(__arm__)
void compressNeon(const Block* prev, const Block* ref, Block* out, bool xorInto);
#endif

}  // namespace zeran::argon2
