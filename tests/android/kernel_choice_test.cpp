// The Argon2 kernel choice of the 32-bit ARM build, on emulated processors
// with and without NEON (ctest runs this program under qemu-arm with
// QEMU_CPU set, and ZERAN_EXPECT_NEON says which the processor is): NEON is
// chosen exactly where the processor has it, and the chosen kernel gives
// RFC 9106's answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/argon2/argon2id_core.hpp"
#include "engine/argon2/kernel.hpp"
#include "tests/support/hex.hpp"

namespace zeran::argon2 {
namespace {

TEST(KernelChoice, NeonExactlyWhereTheProcessorHasIt) {
  const char* expect = std::getenv("ZERAN_EXPECT_NEON");
  ASSERT_NE(expect, nullptr) << "ZERAN_EXPECT_NEON is not set";
  const bool neon = std::string(expect) == "1";
  EXPECT_EQ(kernelAvailable(Kernel::neon), neon);
  EXPECT_EQ(bestKernel(), neon ? Kernel::neon : Kernel::portable);
}

TEST(KernelChoice, ChosenKernelGivesTheRfc9106Answer) {
  const std::vector<std::uint8_t> password(32, 0x01), salt(16, 0x02), secret(8, 0x03),
      associated(12, 0x04);
  std::vector<std::uint8_t> tag(32);
  auto err =
      argon2id({password, salt, secret, associated}, {3, 32, 4}, tag, {.kernel = bestKernel()});
  ASSERT_FALSE(err) << err->message();
  EXPECT_EQ(test::toHex(tag), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

}  // namespace
}  // namespace zeran::argon2
