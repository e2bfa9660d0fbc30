// The Argon2id working memory is wiped before it goes back to the system:
// this binary stands in for munmap, so that every mapping the core releases
// is read just before it is really unmapped.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/argon2/argon2id_core.hpp"

namespace {

// The working memory of the derivation below (4096 KiB). Smaller mappings
// are not the core's: a statically linked C library (musl) releases its own
// allocator's and threads' pages through this munmap as well.
constexpr std::uint32_t kMemoryKib = 4096;
constexpr std::size_t kWatchedBytes = std::size_t{kMemoryKib} * 1024;

std::atomic<bool> gWatching{false};
std::atomic<int> gReleased{0};
std::atomic<int> gReleasedDirty{0};

}  // namespace

// Defined in the program, this munmap is the one the core reaches; only
// mappings as large as its working memory are read.
extern "C" int munmap(void* address, std::size_t length) noexcept {
  if (gWatching.load() && length >= kWatchedBytes) {
    const auto* bytes = static_cast<const unsigned char*>(address);
    gReleased.fetch_add(1);
    if (std::any_of(bytes, bytes + length, [](unsigned char b) { return b != 0; })) {
      gReleasedDirty.fetch_add(1);
    }
  }
  return static_cast<int>(syscall(SYS_munmap, address, length));
}

namespace zeran::argon2 {
namespace {

TEST(Argon2idWipe, WorkingMemoryIsZeroWhenReleased) {
  const std::vector<std::uint8_t> password(16, 0x61);
  const std::vector<std::uint8_t> salt(16, 0x73);
  // One thread for all lanes and a thread per lane: each wipes its own part;
  // an area faulted in ahead is wiped the same.
  struct Case {
    std::uint32_t lanesPerThread;
    bool prepared;
  };
  for (const Case c : {Case{1, false}, Case{4, false}, Case{1, true}}) {
    const std::uint32_t lanesPerThread = c.lanesPerThread;
    SCOPED_TRACE("lanes per thread " + std::to_string(lanesPerThread) +
                 (c.prepared ? ", prepared ahead" : ""));
    gReleased = 0;
    gReleasedDirty = 0;
    std::vector<std::uint8_t> tag(32);
    if (c.prepared) prepareFor({2, kMemoryKib, 4});
    gWatching = true;
    const auto err =
        argon2id({password, salt}, {2, kMemoryKib, 4}, tag, {.lanesPerThread = lanesPerThread});
    gWatching = false;
    ASSERT_FALSE(err) << err->message();
    EXPECT_GE(gReleased.load(), 1);
    EXPECT_EQ(gReleasedDirty.load(), 0);
    EXPECT_TRUE(std::any_of(tag.begin(), tag.end(), [](std::uint8_t b) { return b != 0; }));
  }
}

}  // namespace
}  // namespace zeran::argon2
