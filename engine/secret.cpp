#include "engine/secret.hpp"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zeran {

namespace {

// Secrets, passphrases and phrases are far smaller; anything larger is bulk
// data that would only eat into the locked-memory limit.
constexpr std::size_t kLockedLimit = 64 * 1024;

std::size_t pageSize() {
  static const std::size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

std::size_t pageRounded(std::size_t size) {
  const std::size_t page = pageSize();
  return (size + page - 1) / page * page;
}

}  // namespace

// The C library's fill, which the compiler may not drop: at the speed of
// memory on the 256 MiB Argon2id area, where a word-at-a-time loop takes
// twice as long.
void wipeMemory(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) explicit_bzero(data, size);
}

void* allocateSecretStorage(std::size_t size) {
  if (size == 0 || size > kLockedLimit) return ::operator new(size);
  const std::size_t span = pageRounded(size);
  void* block = ::operator new (span, std::align_val_t{pageSize()});
  ::madvise(block, span, MADV_DONTDUMP);
  ::mlock(block, span);  // refused beyond RLIMIT_MEMLOCK: still usable
  return block;
}

void releaseSecretStorage(void* data, std::size_t size) noexcept {
  if (data == nullptr) return;
  if (size == 0 || size > kLockedLimit) {
    wipeMemory(data, size);
    ::operator delete(data);
    return;
  }
  const std::size_t span = pageRounded(size);
  wipeMemory(data, span);
  ::munlock(data, span);
  // The heap reuses these pages for ordinary data, which may be dumped.
  ::madvise(data, span, MADV_DODUMP);
  ::operator delete (data, std::align_val_t{pageSize()});
}

}  // namespace zeran
