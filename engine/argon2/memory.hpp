#pragma once
// The working memory of one Argon2id computation: anonymous mappings aligned
// to 2 MiB and advised for huge pages. Each lane makes a serial chain of
// dependent random 1 KiB reads; with 4 KiB pages nearly every one of them
// also misses the TLB, which costs more than the compression itself.
#include <cstddef>

#include "engine/argon2/block.hpp"
#include "engine/error.hpp"

namespace zeran::argon2 {

class BlockMemory {
 public:
  // Maps `count` blocks, kept out of core dumps. Nothing is touched yet.
  static Result<BlockMemory> map(std::size_t count);

  BlockMemory() = default;
  BlockMemory(BlockMemory&& other) noexcept;
  BlockMemory& operator=(BlockMemory&& other) noexcept;
  BlockMemory(const BlockMemory&) = delete;
  BlockMemory& operator=(const BlockMemory&) = delete;
  // Wipes whatever was not wiped yet, then unmaps.
  ~BlockMemory();

  Block* blocks() const { return blocks_; }

  // Faults blocks [first, first + n) in now, as huge pages where the kernel
  // gives them, so that no page fault interrupts the computation. Worth
  // calling from the thread that will write those blocks: the kernel zeroes
  // the pages on that thread's core, and threads do it side by side. Best
  // effort: a kernel without the advice faults the pages on first touch.
  void prefault(std::size_t first, std::size_t n) const;

  // Wipes blocks [first, first + n); threads may wipe their own ranges side
  // by side. After the whole area was wiped, call markWiped so that release
  // does not wipe it a second time.
  void wipe(std::size_t first, std::size_t n) const;
  void markWiped() { wiped_ = true; }

 private:
  void release();

  void* base_ = nullptr;
  std::size_t length_ = 0;
  Block* blocks_ = nullptr;
  std::size_t count_ = 0;
  bool wiped_ = false;
};

}  // namespace zeran::argon2
