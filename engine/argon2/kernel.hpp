#pragma once
// The choice among the compression kernels at run time, from what the
// processor offers.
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

// The function of an available kernel.
CompressFn kernelFunction(Kernel kernel);

}  // namespace zeran::argon2
