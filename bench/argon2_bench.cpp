// One Argon2id(t=8, m=256 MiB, p=4), as every zeran derivation runs it: the
// system's own core against Debian's libargon2 called plainly and with a
// huge-page allocator, and against the memory floor (the same walk through
// the same memory with no compression, bench/memory_floor.hpp), side by
// side in one process, rounds interleaved so that a busy machine slows
// every candidate alike. Prints medians and ratios, in wall time and in the
// processor time of all threads (steadier when other programs share the
// processors).
//
//   argon2_bench [rounds] [--floor | --techniques | --kernels]
//
// --floor times the core and the floor only; --techniques also times the
// compression kernels alone and the core with each technique taken away in
// turn (kernels, prefetching, two lanes per thread, prefaulting); --kernels
// times the kernels only.
#include <argon2.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/memory_floor.hpp"
#include "engine/argon2/argon2id_core.hpp"
#include "engine/argon2/compress.hpp"
#include "engine/argon2/kernel.hpp"
#include "engine/argon2id.hpp"

namespace {

using zeran::kZeranArgon2;
namespace core = zeran::argon2;

std::vector<std::uint8_t> gPassword(28, 'p');
std::vector<std::uint8_t> gSalt(32, 's');

// libargon2's allocation callbacks: 2 MiB-aligned, huge-page-advised,
// prefaulted mappings (the product's path before its own core).
constexpr std::size_t kHugePage = std::size_t{2} << 20;
struct MappingHeader {
  void* base;
  std::size_t length;
};
int allocateHuge(std::uint8_t** memory, std::size_t bytes) {
  const std::size_t length = bytes + 2 * kHugePage;
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  auto* block = reinterpret_cast<std::uint8_t*>((start + 2 * kHugePage - 1) & ~(kHugePage - 1));
  madvise(block, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE  // Linux 5.14; older C libraries lack the name
  madvise(block, bytes, MADV_POPULATE_WRITE);
#endif
  auto* h = reinterpret_cast<MappingHeader*>(block - sizeof(MappingHeader));
  h->base = base;
  h->length = length;
  *memory = block;
  return ARGON2_OK;
}
void freeHuge(std::uint8_t* memory, std::size_t) {
  auto* h = reinterpret_cast<MappingHeader*>(memory - sizeof(MappingHeader));
  munmap(h->base, h->length);
}

void libargon2Plain() {
  std::uint8_t tag[64];
  if (argon2id_hash_raw(kZeranArgon2.passes, kZeranArgon2.memoryKiB, kZeranArgon2.lanes,
                        gPassword.data(), gPassword.size(), gSalt.data(), gSalt.size(), tag,
                        sizeof tag) != ARGON2_OK) {
    std::abort();
  }
}

void libargon2Huge() {
  std::uint8_t tag[64];
  argon2_context ctx{};
  ctx.out = tag;
  ctx.outlen = sizeof tag;
  ctx.pwd = gPassword.data();
  ctx.pwdlen = static_cast<std::uint32_t>(gPassword.size());
  ctx.salt = gSalt.data();
  ctx.saltlen = static_cast<std::uint32_t>(gSalt.size());
  ctx.t_cost = kZeranArgon2.passes;
  ctx.m_cost = kZeranArgon2.memoryKiB;
  ctx.lanes = kZeranArgon2.lanes;
  ctx.threads = kZeranArgon2.lanes;
  ctx.version = ARGON2_VERSION_13;
  ctx.allocate_cbk = allocateHuge;
  ctx.free_cbk = freeHuge;
  if (argon2_ctx(&ctx, Argon2_id) != ARGON2_OK) std::abort();
}

void ours(const core::Tuning& tuning) {
  std::uint8_t tag[64];
  if (core::argon2id({gPassword, gSalt}, kZeranArgon2, tag, tuning)) std::abort();
}

void floorWalk() { zeran::bench::walkMemoryFloor(kZeranArgon2); }

// CPU time rather than wall time: on a shared machine other programs take
// turns on the core, and that is not the kernel's cost.
double threadCpuNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// The compression kernel alone, on blocks that stay in the L1 cache: the
// floor the memory-bound derivation sits above.
double nanosecondsPerBlock(core::Kernel kernel) {
  static core::Block blocks[4];
  for (std::size_t i = 0; i < 4 * core::kBlockWords; ++i)
    blocks[i / core::kBlockWords].v[i % core::kBlockWords] = i * 0x9e3779b97f4a7c15;
  const core::CompressFn compress = core::kernelFunction(kernel);
  constexpr int kCount = 200000;
  std::vector<double> runs;
  for (int r = 0; r < 5; ++r) {
    const double start = threadCpuNanoseconds();
    for (int i = 0; i < kCount; ++i) {
      compress(&blocks[i & 3], &blocks[(i + 1) & 3], &blocks[(i + 2) & 3], true);
    }
    runs.push_back((threadCpuNanoseconds() - start) / kCount);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// Two derivations started together, as the web server may run them.
std::function<void()> twoAtOnce(std::function<void()> one) {
  return [one] {
    std::thread other(one);
    one();
    other.join();
  };
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The processor time of every thread of the process.
double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Candidate {
  Candidate(std::string n, std::function<void()> r) : name(std::move(n)), run(std::move(r)) {}
  std::string name;
  std::function<void()> run;
  std::vector<double> seconds;
  std::vector<double> cpuSeconds;
  double median() const { return ::median(seconds); }
  double cpuMedian() const { return ::median(cpuSeconds); }
};

void timeOnce(Candidate& c) {
  const double cpuStart = processCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  c.run();
  c.seconds.push_back(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  c.cpuSeconds.push_back(processCpuSeconds() - cpuStart);
}

void measure(std::vector<Candidate>& candidates, int rounds) {
  for (auto& c : candidates) c.run();  // warm-up: code, page tables, THP pool
  for (int r = 0; r < rounds; ++r) {
    for (auto& c : candidates) timeOnce(c);
  }
}

void report(const char* title, const std::vector<Candidate>& candidates, std::size_t base) {
  std::printf("\n%s (median of %zu, ratio to %s)\n", title, candidates[base].seconds.size(),
              candidates[base].name.c_str());
  std::printf("  %-44s %7s    %-13s  %6s   %7s\n", "", "wall", "(min..max)", "ratio", "cpu");
  const double reference = candidates[base].median();
  for (const auto& c : candidates) {
    const auto [lo, hi] = std::minmax_element(c.seconds.begin(), c.seconds.end());
    std::printf("  %-44s %7.3f s  (%.3f..%.3f)  %5.2fx  %7.3f s\n", c.name.c_str(), c.median(), *lo,
                *hi, c.median() / reference, c.cpuMedian());
  }
}

// a / b round by round (the rounds ran back to back): median and spread.
struct RatioFigures {
  double median, lo, hi;
};
RatioFigures pairwise(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  return {median(ratios), *lo, *hi};
}

// The figure the core is held to: how far above the memory floor it runs.
void reportFloorRatio(const Candidate& coreRun, const Candidate& floorRun) {
  const RatioFigures wall = pairwise(coreRun.seconds, floorRun.seconds);
  const RatioFigures cpu = pairwise(coreRun.cpuSeconds, floorRun.cpuSeconds);
  std::printf("\nzeran core %.3f s, memory floor %.3f s: core / floor %.3f (target 1.10)\n",
              coreRun.median(), floorRun.median(), coreRun.median() / floorRun.median());
  std::printf("  round by round: wall %.3f (%.3f..%.3f), cpu %.3f (%.3f..%.3f)\n", wall.median,
              wall.lo, wall.hi, cpu.median, cpu.lo, cpu.hi);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures appear as they come
  int rounds = 5;
  bool techniques = false;
  bool kernelsOnly = false;
  bool floorOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--floor") == 0) {
      floorOnly = true;
    } else if (std::strcmp(argv[i], "--techniques") == 0) {
      techniques = true;
    } else if (std::strcmp(argv[i], "--kernels") == 0) {
      kernelsOnly = true;
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  std::printf("Argon2id t=%u m=%u KiB p=%u, 64-byte tag; kernel %s, %u processors\n",
              kZeranArgon2.passes, kZeranArgon2.memoryKiB, kZeranArgon2.lanes,
              std::string(core::kernelName(core::bestKernel())).c_str(),
              std::thread::hardware_concurrency());

  if (techniques || kernelsOnly) {
    std::printf("\nCompression alone, L1-resident blocks, one thread, CPU time (median of 5):\n");
    for (core::Kernel k : core::availableKernels()) {
      std::printf("  %-10s %6.1f ns per block\n", std::string(core::kernelName(k)).c_str(),
                  nanosecondsPerBlock(k));
    }
    if (kernelsOnly) return 0;
  }

  if (floorOnly) {
    std::vector<Candidate> pair = {
        {"zeran core", [] { ours({}); }},
        {"memory floor", floorWalk},
    };
    measure(pair, rounds);
    report("The core and its memory floor", pair, 1);
    reportFloorRatio(pair[0], pair[1]);
    return 0;
  }

  std::vector<Candidate> one = {
      {"libargon2, plain", libargon2Plain},
      {"libargon2, huge pages + prefault", libargon2Huge},
      {"zeran core", [] { ours({}); }},
      {"memory floor (no compression)", floorWalk},
  };
  std::vector<Candidate> two = {
      {"2 at once: libargon2, plain", twoAtOnce(libargon2Plain)},
      {"2 at once: libargon2, huge pages + prefault", twoAtOnce(libargon2Huge)},
      {"2 at once: zeran core", twoAtOnce([] { ours({}); })},
  };
  measure(one, rounds);
  report("One derivation", one, 0);
  reportFloorRatio(one[2], one[3]);
  measure(two, rounds);
  report("Two derivations at once", two, 0);

  if (techniques) {
    std::vector<Candidate> parts = {{"zeran core (all techniques)", [] { ours({}); }}};
    for (core::Kernel k : core::availableKernels()) {
      if (k == core::bestKernel()) continue;
      parts.push_back({"kernel " + std::string(core::kernelName(k)), [k] { ours({.kernel = k}); }});
    }
    parts.push_back({"no prefetch", [] { ours({.prefetch = false}); }});
    parts.push_back({"one lane per thread (4 threads)", [] { ours({.lanesPerThread = 1}); }});
    parts.push_back({"one lane per thread, no prefetch",
                     [] { ours({.lanesPerThread = 1, .prefetch = false}); }});
    parts.push_back({"four lanes on one thread", [] { ours({.lanesPerThread = 4}); }});
    parts.push_back(
        {"prefault whole area first", [] { ours({.prefault = core::Prefault::whole}); }});
    parts.push_back({"no prefault", [] { ours({.prefault = core::Prefault::none}); }});
    measure(parts, rounds);
    report("Techniques, each taken away in turn", parts, 0);
  }

  const double before = one[1].median();
  const double after = one[2].median();
  std::printf("\nzeran core / libargon2 plain: %.3f (target 0.30, aim 0.25)\n",
              after / one[0].median());
  std::printf("zeran core / libargon2 huge pages (the previous product path): %.3f\n",
              after / before);
  std::printf("two at once, zeran core / libargon2 plain: %.3f\n",
              two[2].median() / two[0].median());
  // `zeran validate` runs 10,000 derivations one after another; nearly all of
  // its time is Argon2id.
  std::printf("zeran validate (10,000 derivations), estimated: before %.0f s, after %.0f s\n",
              before * 10000, after * 10000);
  return 0;
}
