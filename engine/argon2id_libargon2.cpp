// Argon2id through the reference library, with its working memory mapped in
// 2 MiB-aligned, huge-page-advised, prefaulted chunks: with 4 KiB pages every
// dependent 1 KiB read of a lane misses the TLB, which dominates the cost.
#include <argon2.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/argon2id.hpp"
#include "engine/secret.hpp"

namespace zeran {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The library asks for `bytes` and gives the same pointer back to free; the
// mapping is padded so that its start can be aligned to 2 MiB. The real
// mapping's start and length are kept in front of the returned block.
struct MappingHeader {
  void* base;
  std::size_t length;
};

int allocateBlocks(std::uint8_t** memory, std::size_t bytes) {
  const std::size_t header = kHugePage;  // keeps the returned block 2 MiB-aligned
  const std::size_t length = bytes + header + kHugePage;
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
  auto start = reinterpret_cast<std::uintptr_t>(base);
  auto aligned = (start + header + kHugePage - 1) & ~(kHugePage - 1);
  auto* block = reinterpret_cast<std::uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
  (void)madvise(block, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_DONTDUMP
  (void)madvise(base, length, MADV_DONTDUMP);
#endif
#ifdef MADV_POPULATE_WRITE
  // Fault the whole area in now, in huge pages, rather than page by page
  // inside the first pass; older kernels lack it and the call fails harmlessly.
  (void)madvise(block, bytes, MADV_POPULATE_WRITE);
#endif
  auto* h = reinterpret_cast<MappingHeader*>(block - sizeof(MappingHeader));
  h->base = base;
  h->length = length;
  *memory = block;
  return ARGON2_OK;
}

void freeBlocks(std::uint8_t* memory, std::size_t bytes) {
  if (memory == nullptr) return;
  // The library already wiped the blocks (ARGON2_DEFAULT_FLAGS clears memory);
  // wipe again so that this holds whatever the library's flags.
  wipeMemory(memory, bytes);
  auto* h = reinterpret_cast<MappingHeader*>(memory - sizeof(MappingHeader));
  void* base = h->base;
  std::size_t length = h->length;
  munmap(base, length);
}

}  // namespace

MaybeError argon2idHash(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        const Argon2Params& params, std::span<std::uint8_t> tag,
                        std::span<const std::uint8_t> secret,
                        std::span<const std::uint8_t> associatedData) {
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  std::uint32_t threads = params.lanes;
  if (cpus > 0) threads = std::min<std::uint32_t>(threads, static_cast<std::uint32_t>(cpus));
  threads = std::max<std::uint32_t>(threads, 1);

  argon2_context ctx{};
  ctx.out = tag.data();
  ctx.outlen = static_cast<std::uint32_t>(tag.size());
  ctx.pwd = const_cast<std::uint8_t*>(password.data());  // read only: flags below keep it
  ctx.pwdlen = static_cast<std::uint32_t>(password.size());
  ctx.salt = const_cast<std::uint8_t*>(salt.data());
  ctx.saltlen = static_cast<std::uint32_t>(salt.size());
  ctx.secret = const_cast<std::uint8_t*>(secret.data());
  ctx.secretlen = static_cast<std::uint32_t>(secret.size());
  ctx.ad = const_cast<std::uint8_t*>(associatedData.data());
  ctx.adlen = static_cast<std::uint32_t>(associatedData.size());
  ctx.t_cost = params.passes;
  ctx.m_cost = params.memoryKiB;
  ctx.lanes = params.lanes;
  ctx.threads = threads;
  ctx.version = ARGON2_VERSION_13;
  ctx.allocate_cbk = allocateBlocks;
  ctx.free_cbk = freeBlocks;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  int rc = argon2_ctx(&ctx, Argon2_id);
  if (rc != ARGON2_OK) return Error(std::string("argon2id: ") + argon2_error_message(rc));
  return std::nullopt;
}

}  // namespace zeran
