#pragma once
// The embedded set of well-known phrases, as make_phrase_set.py writes it:
// hashes of their plain forms, split by their first 16 bits into 65,536
// buckets. `stored` holds the next 32 bits of each hash, sorted within each
// bucket and bucket after bucket; `counts` the number in each bucket;
// `coarse[i]` the number before bucket 64 * i.
#include <cstddef>
#include <cstdint>

namespace zeran {

struct PhraseSetData {
  const std::uint32_t* stored;
  const std::uint8_t* counts;
  const std::uint32_t* coarse;
};

inline constexpr std::size_t kPhraseSetBuckets = 65536;
inline constexpr std::size_t kPhraseSetCoarseStep = 64;

extern const PhraseSetData kFamousPhraseSet;

}  // namespace zeran
