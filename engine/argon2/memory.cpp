/*
 * Maps the Argon2 block array as one private anonymous mapping padded by a huge page, so the
 * blocks can begin on a 2 MiB boundary. base_ and length_ keep the real mapping for munmap, while
 * blocks_ and count_ describe the usable area. A move nulls the source, so only one object ever
 * unmaps a mapping. Destruction or move-assignment wipes every block unless markWiped was called,
 * and then unmaps.
 */
#include "engine/argon2/memory.hpp"

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "engine/secret.hpp"

namespace zeran::argon2 {
namespace {

// 2 << 20 = 2097152 bytes, the 2 MiB huge-page size used both for padding and for alignment.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

Result<BlockMemory> BlockMemory::map(std::size_t count) {
  const std::size_t bytes = count * kBlockBytes;
  // Over-map by one huge page so that the blocks can start on a 2 MiB boundary.
  const std::size_t length = bytes + kHugePage;
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) {
    // bytes >> 10 turns bytes into KiB, so 262144 KiB reads as 256 MiB; errno is still the one set
    // by the failed mmap.
    return fail("cannot map " + std::to_string(bytes >> 10) + " KiB: " + std::strerror(errno));
  }
  BlockMemory memory;
  memory.base_ = base;
  memory.length_ = length;
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  // Rounds start up to the next 2 MiB multiple, so 0x7f0000100000 becomes 0x7f0000200000; the skip
  // is at most 2 MiB − 1, which the one-page padding always covers.
  const auto aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  // Offset the mapping's own pointer rather than make one from an integer.
  memory.blocks_ = reinterpret_cast<Block*>(static_cast<std::byte*>(base) + (aligned - start));
  memory.count_ = count;
#ifdef MADV_HUGEPAGE
  (void)madvise(memory.blocks_, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_DONTDUMP
  (void)madvise(base, length, MADV_DONTDUMP);
#endif
  return memory;
}

BlockMemory::BlockMemory(BlockMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      blocks_(std::exchange(other.blocks_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      wiped_(std::exchange(other.wiped_, false)) {}

BlockMemory& BlockMemory::operator=(BlockMemory&& other) noexcept {
  if (this != &other) {
    // Wipes and unmaps the area this object already holds before taking the other's, so that
    // mapping is neither leaked nor left unwiped.
    release();
    base_ = std::exchange(other.base_, nullptr);
    length_ = std::exchange(other.length_, 0);
    blocks_ = std::exchange(other.blocks_, nullptr);
    count_ = std::exchange(other.count_, 0);
    wiped_ = std::exchange(other.wiped_, false);
  }
  return *this;
}

BlockMemory::~BlockMemory() { release(); }

void BlockMemory::release() {
  if (base_ == nullptr) return;
  // Wipes all count_ blocks through blocks_ before the pages go back to the kernel.
  if (!wiped_) wipe(0, count_);
  munmap(base_, length_);
  // Only base_ is reset, and the check above tests only base_, so a second release does nothing.
  base_ = nullptr;
}

void BlockMemory::prefault(std::size_t first, std::size_t n) const {
#ifdef MADV_POPULATE_WRITE
  (void)madvise(blocks_ + first, n * kBlockBytes, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)n;
#endif
}

void BlockMemory::wipe(std::size_t first, std::size_t n) const {
  wipeMemory(blocks_ + first, n * kBlockBytes);
}

}  // namespace zeran::argon2
