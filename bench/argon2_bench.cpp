// One Argon2id(t=8, m=256 MiB, p=4), as every zeran derivation runs it: the
// system's own core against Debian's libargon2 called plainly and with a
// huge-page allocator, and against the memory floor (the same walk through
// the same memory with no compression, bench/memory_floor.hpp), side by
// side in one process, rounds interleaved so that a busy machine slows
// every candidate alike. Prints medians and ratios, in wall time and in the
// processor time of all threads (steadier when other programs share the
// processors).
//
//   argon2_bench [rounds] [--kernel NAME[,NAME...]]
//                [--floor | --ratio | --levers [--only WORD] | --techniques | --kernels]
//
// --kernel times the core with those compression kernels (portable, avx2,
// avx512, neon; default: every vector kernel the processor has), so that a
// narrower kernel can be measured on a processor that has a wider one.
// --floor times the core, the floor and the floor taken apart (what bounds
// the core), per kernel; --ratio the core and the floor only; --levers the
// core against itself with each of its levers switched (old-block prefetch,
// lanes per thread, prefaulting), per kernel, or only the levers whose
// name holds WORD (more rounds in the same time for one question);
// --techniques also times the compression kernels alone and the core with
// each technique taken away in turn; --kernels times the kernels only.
#include <argon2.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/memory_floor.hpp"
#include "engine/argon2/argon2id_core.hpp"
#include "engine/argon2/compress.hpp"
#include "engine/argon2/geometry.hpp"
#include "engine/argon2/kernel.hpp"
#include "engine/argon2/memory.hpp"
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

// The kernels the core is timed with: those named on the command line, or
// every vector kernel this processor has (all of them where it has none).
std::vector<core::Kernel> gKernels;

std::string kernelLabel(core::Kernel kernel) { return std::string(core::kernelName(kernel)); }

void ours(const core::Tuning& tuning) {
  std::uint8_t tag[64];
  if (core::argon2id({gPassword, gSalt}, kZeranArgon2, tag, tuning)) std::abort();
}

using zeran::bench::FloorWalk;
std::function<void()> floorWalk(FloorWalk walk = FloorWalk::chained) {
  return [walk] { zeran::bench::walkMemoryFloor(kZeranArgon2, {}, walk); };
}

// How much of a mapped and faulted-in working area the kernel backs with
// huge pages, read from the process's own memory map while it is held.
void reportHugePages() {
  const auto g =
      core::Geometry::of(kZeranArgon2.passes, kZeranArgon2.memoryKiB, kZeranArgon2.lanes);
  auto area = core::BlockMemory::map(g.blockCount());
  if (!area) std::abort();
  area->prefault(0, g.blockCount());
  long hugeKiB = -1;
  if (std::FILE* f = std::fopen("/proc/self/smaps_rollup", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::sscanf(line, "AnonHugePages: %ld kB", &hugeKiB) == 1) break;
    }
    std::fclose(f);
  }
  if (hugeKiB < 0) {
    std::printf("huge pages: not reported by this kernel\n");
  } else {
    std::printf("huge pages: %ld of the area's %u MiB (AnonHugePages, whole process)\n",
                hugeKiB >> 10, kZeranArgon2.memoryKiB >> 10);
  }
}

// CPU time rather than wall time: on a shared machine other programs take
// turns on the core, and that is not the kernel's cost.
double threadCpuNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// The work on one block alone (a compression kernel, or the floor's copy),
// on blocks that stay in the L1 cache.
template <typename BlockWork>
double nanosecondsPerBlock(BlockWork work) {
  static core::Block blocks[4];
  for (std::size_t i = 0; i < 4 * core::kBlockWords; ++i)
    blocks[i / core::kBlockWords].v[i % core::kBlockWords] = i * 0x9e3779b97f4a7c15;
  constexpr int kCount = 200000;
  std::vector<double> runs;
  for (int r = 0; r < 5; ++r) {
    const double start = threadCpuNanoseconds();
    for (int i = 0; i < kCount; ++i) {
      work(&blocks[i & 3], &blocks[(i + 1) & 3], &blocks[(i + 2) & 3], true);
    }
    runs.push_back((threadCpuNanoseconds() - start) / kCount);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

double compressionNs(core::Kernel kernel) {
  const core::CompressFn compress = core::kernelFunction(kernel);
  return nanosecondsPerBlock([compress](const core::Block* prev, const core::Block* ref,
                                        core::Block* out,
                                        bool xorInto) { compress(prev, ref, out, xorInto); });
}

// The share of a compression that comes before the first word of the new
// block can be final, whatever the kernel's order of work: every row, then
// the one column holding word 0 (8 of the 16 rounds and then 1 of 8 more).
constexpr double kFirstWordShare = 0.5 + 0.5 / 8;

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

// Each round starts one candidate further on, so that none always runs
// after the same neighbour or first after a pause.
void measure(std::vector<Candidate>& candidates, int rounds) {
  for (auto& c : candidates) c.run();  // warm-up: code, page tables, THP pool
  const std::size_t n = candidates.size();
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < n; ++i) timeOnce(candidates[(i + static_cast<std::size_t>(r)) % n]);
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

// The floor taken apart, and the least time the core can take on this
// machine whatever the order of its work. Outside the first half of the
// first pass, the reference of a lane's next block is the first word of the
// block just compressed, so each lane is a chain: a link's latency L (asking
// for the reference until its first word can be read), then the part of a
// compression C before that block's first word is final (the rows and one
// column: a share s = 9/16 of it), then the next link. However the work is
// ordered, a lane takes at least L + s * C per block, and C; a thread
// compressing k lanes takes at least k * C per step of them all; and no
// step of the core beats a step of the floor, which moves the same memory.
// So the core takes at least
//   setup + N_dependent * max(L + s * C, k * C, floor step)
//         + N_independent * max(k * C, floor step)
// with N blocks per lane. L is the floor's time per block with one chain in
// flight per thread, less the floor's own copy of a block; C and that copy
// are timed on blocks in the L1 cache. A lower bound, not an estimate.
struct FloorParts {
  const Candidate& core;
  const Candidate& chained;
  const Candidate& ahead;
  const Candidate& oneChain;
  const Candidate& setup;
};

struct Bound {
  double linkNs, floorStepNs, coreStepNs, bound;
};

// `time` gives a candidate's median in seconds of one thread: wall time, or
// the process CPU time shared out among the threads.
Bound boundOf(const FloorParts& p, double compressNs, double floorWorkNs,
              const std::function<double(const Candidate&)>& time) {
  const auto& params = kZeranArgon2;
  const std::uint64_t laneLength = params.memoryKiB / params.lanes;
  const double perLane = static_cast<double>(std::uint64_t{params.passes} * laneLength - 2);
  const double independent = static_cast<double>(laneLength / 2 - 2);  // pass 0, slices 0-1
  const double dependent = perLane - independent;
  const double k = core::lanesPerThread({}, params.lanes);
  const double setup = time(p.setup);
  Bound b{};
  // The one-chain walk's time per block, less its own work on the block.
  b.linkNs = (time(p.oneChain) - setup) / (k * perLane) * 1e9 - floorWorkNs;
  b.floorStepNs = (time(p.chained) - setup) / perLane * 1e9;
  b.coreStepNs = (time(p.core) - setup) / perLane * 1e9;
  const double stepNs =
      std::max({b.linkNs + kFirstWordShare * compressNs, k * compressNs, b.floorStepNs});
  const double independentStepNs = std::max(k * compressNs, b.floorStepNs);
  b.bound = setup + (dependent * stepNs + independent * independentStepNs) * 1e-9;
  return b;
}

void reportBound(const FloorParts& p, double compressNs, double floorWorkNs) {
  const double k = core::lanesPerThread({}, kZeranArgon2.lanes);
  const double threads = std::ceil(kZeranArgon2.lanes / k);
  const Bound wall =
      boundOf(p, compressNs, floorWorkNs, [](const Candidate& c) { return c.median(); });
  const Bound cpu = boundOf(p, compressNs, floorWorkNs,
                            [&](const Candidate& c) { return c.cpuMedian() / threads; });
  const double floorWall = p.chained.median();
  const double floorCpu = p.chained.cpuMedian() / threads;
  std::printf(
      "\nWhat bounds the floor and the core (%g lanes on each of %g threads; cpu is the\n"
      "process CPU time per thread):\n",
      k, threads);
  std::printf("  %-46s %7s %7s\n", "", "wall", "cpu");
  auto row = [&](const char* name, const Candidate& c) {
    std::printf("  %-46s %5.2fx  %5.2fx  of the floor\n", name, c.median() / floorWall,
                c.cpuMedian() / threads / floorCpu);
  };
  row("floor, references known ahead (no chain)", p.ahead);
  row("floor, one chain in flight per thread", p.oneChain);
  row("setup alone (map, prefault, wipe)", p.setup);
  std::printf("  %-46s %5.0f   %5.0f   ns\n", "one link L (one chain in flight)", wall.linkNs,
              cpu.linkNs);
  std::printf("  %-46s %5.0f   %5.0f   ns\n", "floor, a step of every lane of a thread",
              wall.floorStepNs, cpu.floorStepNs);
  std::printf("  %-46s %5.0f   %5.0f   ns\n", "core, a step of every lane of a thread",
              wall.coreStepNs, cpu.coreStepNs);
  std::printf("  %-46s %5.0f   %5.0f   ns\n", "compression C (L1-resident, one thread)", compressNs,
              compressNs);
  std::printf("  %-46s %5.0f   %5.0f   ns\n", "the floor's copy (L1-resident, one thread)",
              floorWorkNs, floorWorkNs);
  std::printf("  %-46s %5.3f   %5.3f  (target 1.10)\n", "core / floor, lower bound",
              wall.bound / floorWall, cpu.bound / floorCpu);
  const double aheadCpu = p.ahead.cpuMedian() / threads / floorCpu;
  std::printf("  the floor is bound by %s (cpu); 1.10 is %s\n",
              aheadCpu < 0.9 ? "the latency of its chains" : "memory throughput, not its chains",
              cpu.bound / floorCpu > 1.10 ? "out of reach on this machine" : "not ruled out");
  std::printf("  %-46s %5.3f   %5.3f\n", "core / floor, measured", p.core.median() / floorWall,
              p.core.cpuMedian() / threads / floorCpu);
  std::printf("  %-46s %5.3f   %5.3f  (target at most 1.00)\n", "core / (1.25 x lower bound)",
              p.core.median() / (1.25 * wall.bound),
              p.core.cpuMedian() / threads / (1.25 * cpu.bound));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures appear as they come
  int rounds = 5;
  bool techniques = false;
  bool kernelsOnly = false;
  bool floorOnly = false;
  bool ratioOnly = false;
  bool levers = false;
  std::string leverFilter;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--floor") == 0) {
      floorOnly = true;
    } else if (std::strcmp(argv[i], "--ratio") == 0) {
      ratioOnly = true;
    } else if (std::strcmp(argv[i], "--levers") == 0) {
      levers = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      leverFilter = argv[++i];
    } else if (std::strcmp(argv[i], "--techniques") == 0) {
      techniques = true;
    } else if (std::strcmp(argv[i], "--kernels") == 0) {
      kernelsOnly = true;
    } else if (std::strcmp(argv[i], "--kernel") == 0 && i + 1 < argc) {
      std::string names = argv[++i];
      for (std::size_t at = 0; at <= names.size();) {
        const std::size_t end = std::min(names.find(',', at), names.size());
        const std::string name = names.substr(at, end - at);
        const auto kernel = core::kernelNamed(name);
        if (!kernel || !core::kernelAvailable(*kernel)) {
          std::fprintf(stderr, "kernel %s: not available on this processor\n", name.c_str());
          return 2;
        }
        gKernels.push_back(*kernel);
        at = end + 1;
      }
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  if (gKernels.empty()) {
    for (core::Kernel k : core::availableKernels()) {
      if (k != core::Kernel::portable) gKernels.push_back(k);
    }
    if (gKernels.empty()) gKernels.push_back(core::Kernel::portable);
  }
  // The product's own entry points use the first kernel named.
  (void)core::chooseDefaultKernel(gKernels.front());
  std::printf("Argon2id t=%u m=%u KiB p=%u, 64-byte tag; kernels", kZeranArgon2.passes,
              kZeranArgon2.memoryKiB, kZeranArgon2.lanes);
  for (core::Kernel k : gKernels) std::printf(" %s", kernelLabel(k).c_str());
  std::printf(" (fastest here: %s), %u processors, %u lanes per thread\n",
              kernelLabel(core::bestKernel()).c_str(), std::thread::hardware_concurrency(),
              core::lanesPerThread({}, kZeranArgon2.lanes));
  reportHugePages();

  if (techniques || kernelsOnly) {
    std::printf("\nCompression alone, L1-resident blocks, one thread, CPU time (median of 5):\n");
    for (core::Kernel k : core::availableKernels()) {
      std::printf("  %-10s %6.1f ns per block\n", kernelLabel(k).c_str(), compressionNs(k));
    }
    if (kernelsOnly) return 0;
  }

  std::vector<Candidate> floorParts = {
      {"floor, references known ahead", floorWalk(FloorWalk::ahead)},
      {"floor, one chain per thread", floorWalk(FloorWalk::oneChain)},
      {"setup only (map, prefault, wipe)", floorWalk(FloorWalk::setupOnly)},
  };
  auto reportParts = [&](const Candidate& coreRun, const Candidate& floorRun, core::Kernel kernel) {
    reportBound({coreRun, floorRun, floorParts[0], floorParts[1], floorParts[2]},
                compressionNs(kernel), nanosecondsPerBlock(zeran::bench::floorBlockWork));
  };

  if (levers) {
    // Each lever switched on its own against the core as it runs by default.
    struct Lever {
      const char* name;
      core::Tuning tuning;
    };
    const Lever switched[] = {
        {"with old-block prefetch", {.prefetchOld = true}},
        {"without old-block prefetch", {.prefetchOld = false}},
        {"one lane per thread", {.lanesPerThread = 1}},
        {"two lanes per thread", {.lanesPerThread = 2}},
        {"four lanes on one thread", {.lanesPerThread = 4}},
        {"prefault whole area first", {.prefault = core::Prefault::whole}},
        {"no prefault", {.prefault = core::Prefault::none}},
    };
    std::vector<Candidate> all;
    for (core::Kernel k : gKernels) {
      const std::string label = kernelLabel(k) + ": ";
      all.push_back({label + "core as by default", [k] { ours({.kernel = k}); }});
      for (const Lever& lever : switched) {
        if (std::string_view(lever.name).find(leverFilter) == std::string_view::npos) continue;
        core::Tuning tuning = lever.tuning;
        tuning.kernel = k;
        all.push_back({label + lever.name, [tuning] { ours(tuning); }});
      }
    }
    measure(all, rounds);
    const std::size_t perKernel = all.size() / gKernels.size();
    for (std::size_t i = 0; i < gKernels.size(); ++i) {
      std::vector<Candidate> group(all.begin() + static_cast<std::ptrdiff_t>(i * perKernel),
                                   all.begin() + static_cast<std::ptrdiff_t>((i + 1) * perKernel));
      report(("Levers, kernel " + kernelLabel(gKernels[i])).c_str(), group, 0);
      std::printf("  round by round against the default (median and range):\n");
      for (std::size_t j = 1; j < group.size(); ++j) {
        const RatioFigures r = pairwise(group[j].seconds, group[0].seconds);
        const RatioFigures c = pairwise(group[j].cpuSeconds, group[0].cpuSeconds);
        std::printf("    %-40s wall %5.3f (%.3f..%.3f)  cpu %5.3f (%.3f..%.3f)\n",
                    group[j].name.c_str(), r.median, r.lo, r.hi, c.median, c.lo, c.hi);
      }
    }
    return 0;
  }

  if (floorOnly || ratioOnly) {
    std::vector<Candidate> runs;
    for (core::Kernel k : gKernels) {
      runs.push_back({"zeran core, " + kernelLabel(k), [k] { ours({.kernel = k}); }});
    }
    const std::size_t floorAt = runs.size();
    runs.push_back({"memory floor", floorWalk()});
    if (!ratioOnly) {
      for (auto& part : floorParts) runs.push_back(part);
    }
    measure(runs, rounds);
    if (!ratioOnly) report("The core and its memory floor", runs, floorAt);
    for (std::size_t i = 0; i < gKernels.size(); ++i) {
      std::printf("\n[kernel %s]", kernelLabel(gKernels[i]).c_str());
      reportFloorRatio(runs[i], runs[floorAt]);
      if (ratioOnly) continue;
      floorParts.assign(runs.begin() + static_cast<std::ptrdiff_t>(floorAt) + 1, runs.end());
      reportParts(runs[i], runs[floorAt], gKernels[i]);
    }
    return 0;
  }

  std::vector<Candidate> one = {
      {"libargon2, plain", libargon2Plain},
      {"libargon2, huge pages + prefault", libargon2Huge},
      {"zeran core", [] { ours({}); }},
      {"memory floor (no compression)", floorWalk()},
  };
  for (auto& part : floorParts) one.push_back(part);
  std::vector<Candidate> two = {
      {"2 at once: libargon2, plain", twoAtOnce(libargon2Plain)},
      {"2 at once: libargon2, huge pages + prefault", twoAtOnce(libargon2Huge)},
      {"2 at once: zeran core", twoAtOnce([] { ours({}); })},
  };
  measure(one, rounds);
  report("One derivation", one, 0);
  reportFloorRatio(one[2], one[3]);
  floorParts.assign(one.begin() + 4, one.end());
  reportParts(one[2], one[3], core::defaultKernel());
  measure(two, rounds);
  report("Two derivations at once", two, 0);

  if (techniques) {
    std::vector<Candidate> parts = {{"zeran core (all techniques)", [] { ours({}); }}};
    for (core::Kernel k : core::availableKernels()) {
      if (k == core::defaultKernel()) continue;
      parts.push_back({"kernel " + kernelLabel(k), [k] { ours({.kernel = k}); }});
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
