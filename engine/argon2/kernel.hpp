#pragma once
// The choice among the compression kernels at run time, from what the
// processor offers.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/argon2/compress.hpp"

namespace zeran::argon2 {

enum class Kernel { portable, avx2, avx512, neon };

std::string_view kernelName(Kernel kernel);

// The kernels this build contains and this processor can run, slowest first.
std::vector<Kernel> availableKernels();

bool kernelAvailable(Kernel kernel);

// The fastest available kernel: AVX-512F, then AVX2 on x86-64; NEON on ARM64
// and on the 32-bit ARM processors that have it.
Kernel bestKernel();

// The kernel of that name ("portable", "avx2", ...), available or not.
std::optional<Kernel> kernelNamed(std::string_view name);

// The kernel a computation uses when its tuning names none: the fastest,
// unless a benchmark or a test chose another for the whole process (before
// any computation starts) to measure or check it through the product's own
// entry points. Returns false, choosing nothing, for an unavailable kernel.
Kernel defaultKernel();
bool chooseDefaultKernel(Kernel kernel);

// The function of an available kernel.
CompressFn kernelFunction(Kernel kernel);

}  // namespace zeran::argon2
