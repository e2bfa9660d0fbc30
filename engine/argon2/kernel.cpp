// Picks the compression kernel from what the processor offers. x86-64 asks
// the CPU (and, through the compiler's check, whether the OS saves the wide
// registers); NEON is part of every ARM64 processor; on 32-bit ARM the kernel
// says whether this one has it (many ARMv7 processors do, not all).

#include "engine/argon2/kernel.hpp"

#include <algorithm>
#include <atomic>

#if defined(__arm__)
#include <sys/auxv.h>
#endif

namespace zeran::argon2 {

std::string_view kernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::portable:
      return "portable";
    case Kernel::avx2:
      return "avx2";
    case Kernel::avx512:
      return "avx512";
    case Kernel::neon:
      return "neon";
  }
  return "unknown";
}

namespace {

constexpr Kernel kAllKernels[] = {Kernel::portable, Kernel::avx2, Kernel::avx512, Kernel::neon};

std::atomic<int> chosenKernel{-1};  // -1: none chosen, the fastest is used

}  // namespace

std::vector<Kernel> availableKernels() {
  std::vector<Kernel> kernels{Kernel::portable};
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) kernels.push_back(Kernel::avx2);
  if (__builtin_cpu_supports("avx512f")) kernels.push_back(Kernel::avx512);
#endif
#if defined(__aarch64__)
  kernels.push_back(Kernel::neon);
#endif
#if defined(__arm__)
  // HWCAP_NEON of the ELF auxiliary vector (asm/hwcap.h): read from memory
  // the kernel handed the process, no system call.
  constexpr unsigned long kHwcapNeon = 1UL << 12;
  if ((getauxval(AT_HWCAP) & kHwcapNeon) != 0) kernels.push_back(Kernel::neon);
#endif
  return kernels;
}

bool kernelAvailable(Kernel kernel) {
  const auto kernels = availableKernels();
  return std::find(kernels.begin(), kernels.end(), kernel) != kernels.end();
}

Kernel bestKernel() {
  static const Kernel best = availableKernels().back();
  return best;
}

std::optional<Kernel> kernelNamed(std::string_view name) {
  for (Kernel kernel : kAllKernels) {
    if (kernelName(kernel) == name) return kernel;
  }
  return std::nullopt;
}

Kernel defaultKernel() {
  const int chosen = chosenKernel.load(std::memory_order_relaxed);
  return chosen < 0 ? bestKernel() : static_cast<Kernel>(chosen);
}

bool chooseDefaultKernel(Kernel kernel) {
  if (!kernelAvailable(kernel)) return false;
  chosenKernel.store(static_cast<int>(kernel), std::memory_order_relaxed);
  return true;
}

CompressFn kernelFunction(Kernel kernel) {
  switch (kernel) {
    case Kernel::portable:
      return compressPortable;
#if defined(__x86_64__)
    case Kernel::avx2:
      return compressAvx2;
    case Kernel::avx512:
      return compressAvx512;
#endif
#if defined(__aarch64__) || defined(__arm__)
    case Kernel::neon:
      return compressNeon;
#endif
    default:
      break;
  }
  return compressPortable;
}

}  // namespace zeran::argon2
