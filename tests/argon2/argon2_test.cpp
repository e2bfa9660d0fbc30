// The Argon2id core: the published RFC 9106 vector, and equality with
// Debian's libargon2 over a table of parameter sets on every kernel.
#include <argon2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/argon2/argon2id_core.hpp"
#include "engine/argon2/kernel.hpp"
#include "engine/argon2/prepared_memory.hpp"
#include "tests/support/hex.hpp"

namespace zeran::argon2 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes filled(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<std::uint8_t>(seed + 31 * i + (i >> 3));
  return out;
}

using test::toHex;

Bytes ours(const Inputs& inputs, const Argon2Params& params, std::size_t tagSize,
           const Tuning& tuning) {
  Bytes tag(tagSize);
  auto err = argon2id(inputs, params, tag, tuning);
  EXPECT_FALSE(err) << err->message();
  return tag;
}

Bytes reference(const Bytes& password, const Bytes& salt, const Argon2Params& params,
                std::size_t tagSize) {
  Bytes tag(tagSize);
  const int rc =
      argon2id_hash_raw(params.passes, params.memoryKiB, params.lanes, password.data(),
                        password.size(), salt.data(), salt.size(), tag.data(), tag.size());
  EXPECT_EQ(rc, ARGON2_OK) << argon2_error_message(rc);
  return tag;
}

std::string describe(Kernel kernel) { return std::string(kernelName(kernel)); }

TEST(Argon2idVector, Rfc9106WithSecretAndAssociatedDataOnEveryKernel) {
  const Bytes password(32, 0x01);
  const Bytes salt(16, 0x02);
  const Bytes secret(8, 0x03);
  const Bytes associated(12, 0x04);
  const Inputs inputs{password, salt, secret, associated};
  for (Kernel kernel : availableKernels()) {
    SCOPED_TRACE(describe(kernel));
    EXPECT_EQ(toHex(ours(inputs, {3, 32, 4}, 32, {.kernel = kernel})),
              "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
  }
}

struct EqualityCase {
  Argon2Params params;
  std::size_t tagSize;
  std::size_t passwordSize;
  std::size_t saltSize;
};

// Memory from the minimum of 8 blocks per lane to a few MiB, with sizes that
// are not multiples of 4 * lanes (rounded down) and segments longer than the
// 128 addresses an address block holds; tags around the 64-byte boundary of
// H'; empty and odd-length passwords.
const EqualityCase kEqualityCases[] = {
    {{1, 8, 1}, 32, 3, 8},      {{2, 16, 2}, 4, 0, 9},       {{3, 32, 4}, 32, 32, 16},
    {{1, 64, 8}, 65, 5, 11},    {{9, 24, 3}, 64, 1, 8},      {{4, 1024, 4}, 128, 17, 13},
    {{5, 4096, 2}, 32, 31, 16}, {{1, 3001, 3}, 64, 7, 15},   {{2, 2048, 1}, 4, 255, 33},
    {{6, 100, 5}, 65, 12, 20},  {{7, 515, 8}, 128, 9, 27},   {{8, 4096, 4}, 64, 41, 32},
    {{3, 8191, 7}, 32, 64, 64}, {{1, 2560, 6}, 128, 77, 19}, {{2, 4103, 4}, 65, 129, 31},
};

TEST(Argon2idEquality, MatchesReferenceOnEveryKernel) {
  for (const auto& c : kEqualityCases) {
    const Bytes password = filled(c.passwordSize, 0x5a);
    const Bytes salt = filled(c.saltSize, 0xc3);
    const Bytes expected = reference(password, salt, c.params, c.tagSize);
    for (Kernel kernel : availableKernels()) {
      SCOPED_TRACE("t=" + std::to_string(c.params.passes) + " m=" +
                   std::to_string(c.params.memoryKiB) + " p=" + std::to_string(c.params.lanes) +
                   " tag=" + std::to_string(c.tagSize) + " kernel=" + describe(kernel));
      EXPECT_EQ(toHex(ours({password, salt}, c.params, c.tagSize, {.kernel = kernel})),
                toHex(expected));
    }
  }
}

// How lanes are spread over threads, prefetching and prefaulting must not
// change a byte, whatever the scheduling.
TEST(Argon2idEquality, LayoutDoesNotChangeTheResult) {
  const Argon2Params params{3, 4096, 4};
  const Bytes password = filled(23, 0x11);
  const Bytes salt = filled(16, 0x22);
  const std::string expected = toHex(reference(password, salt, params, 64));
  const Tuning tunings[] = {
      {.lanesPerThread = 1},
      {.lanesPerThread = 2},
      {.lanesPerThread = 3},
      {.lanesPerThread = 4},
      {.lanesPerThread = 2, .prefetch = false},
      {.lanesPerThread = 2, .prefetchOld = true},
      {.lanesPerThread = 2, .prefetchOld = false},
      {.lanesPerThread = 1, .prefault = Prefault::none},
      {.lanesPerThread = 2, .prefault = Prefault::whole},
  };
  for (const Tuning& tuning : tunings) {
    SCOPED_TRACE("lanes per thread " + std::to_string(tuning.lanesPerThread));
    EXPECT_EQ(toHex(ours({password, salt}, params, 64, tuning)), expected);
  }
}

// An area faulted in ahead is taken by the next computation of its size
// only, gives the same bytes, and is never handed out twice.
TEST(Argon2idPrepared, TakenByTheNextComputationOfItsSizeOnly) {
  const Argon2Params params{3, 4096, 4};
  const std::uint64_t blocks = 4096;
  const Bytes password = filled(23, 0x11);
  const Bytes salt = filled(16, 0x22);
  const std::string expected = toHex(reference(password, salt, params, 64));

  prepareFor(params);
  EXPECT_EQ(toHex(ours({password, salt}, params, 64, {})), expected);
  EXPECT_FALSE(takePreparedMemory(blocks)) << "the computation did not take the area";

  // A computation of another size leaves the area for its own (as the
  // self-test's small ones leave a derivation's).
  prepareFor({1, 2048, 4});
  EXPECT_EQ(toHex(ours({password, salt}, params, 64, {})), expected);
  EXPECT_FALSE(takePreparedMemory(blocks)) << "an area of 2048 blocks was handed out for 4096";
  EXPECT_TRUE(takePreparedMemory(2048)) << "an area was lost to a computation of another size";

  // A computation told not to take it leaves it for the next.
  prepareFor(params);
  EXPECT_EQ(toHex(ours({password, salt}, params, 64, {.usePrepared = false})), expected);
  auto kept = takePreparedMemory(blocks);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->blocks()[blocks - 1].v[kBlockWords - 1], 0u) << "faulted in as zeros";
}

// The kernel a computation uses unless told: named on the command line of a
// benchmark or in a test's environment; never one the processor lacks.
TEST(Argon2idKernelChoice, NamesEveryKernelAndRefusesAnUnavailableOne) {
  for (Kernel kernel : {Kernel::portable, Kernel::avx2, Kernel::avx512, Kernel::neon}) {
    EXPECT_EQ(kernelNamed(kernelName(kernel)), kernel) << describe(kernel);
  }
  EXPECT_FALSE(kernelNamed("AVX2"));
  EXPECT_FALSE(kernelNamed(""));
  const Kernel before = defaultKernel();
  for (Kernel kernel : {Kernel::portable, Kernel::avx2, Kernel::avx512, Kernel::neon}) {
    if (kernelAvailable(kernel)) continue;
    EXPECT_FALSE(chooseDefaultKernel(kernel)) << describe(kernel);
    EXPECT_EQ(defaultKernel(), before) << describe(kernel);
  }
  ASSERT_TRUE(chooseDefaultKernel(Kernel::portable));
  EXPECT_EQ(defaultKernel(), Kernel::portable);
  ASSERT_TRUE(chooseDefaultKernel(before));
}

TEST(Argon2idErrors, RefusesWhatTheStandardDoesNotAllow) {
  const Bytes password = filled(8, 1);
  const Bytes salt = filled(16, 2);
  struct Bad {
    Argon2Params params;
    std::size_t tagSize;
    const char* message;
  };
  const Bad cases[] = {
      {{1, 32, 4}, 3, "tag must be at least 4 bytes"},
      {{0, 32, 4}, 32, "at least 1 pass is needed"},
      {{1, 32, 0}, 32, "lanes must be 1 to 16777215"},
      {{1, 31, 4}, 32, "memory must be at least 8 KiB per lane"},
      {{1, 0, 1}, 32, "memory must be at least 8 KiB per lane"},
  };
  for (const auto& c : cases) {
    Bytes tag(c.tagSize);
    auto err = argon2id({password, salt}, c.params, tag);
    ASSERT_TRUE(err) << c.message;
    EXPECT_EQ(err->message(), c.message);
  }
}

TEST(Argon2idErrors, RefusesAKernelThisProcessorLacks) {
  const Bytes password = filled(8, 1);
  const Bytes salt = filled(16, 2);
  for (Kernel kernel : {Kernel::portable, Kernel::avx2, Kernel::avx512, Kernel::neon}) {
    if (kernelAvailable(kernel)) continue;
    Bytes tag(32);
    auto err = argon2id({password, salt}, {1, 32, 4}, tag, {.kernel = kernel});
    ASSERT_TRUE(err) << describe(kernel);
    EXPECT_EQ(err->message(), "kernel " + describe(kernel) + " not available on this processor");
  }
}

}  // namespace
}  // namespace zeran::argon2
