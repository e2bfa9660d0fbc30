// Linked into the test programs that derive: ZERAN_TEST_KERNEL=avx2 (or
// portable, avx512, neon) runs every derivation of the program on that
// compression kernel, so that the whole suite, known answers included, can
// be run on each kernel the processor has rather than on the fastest only.
#include <cstdio>
#include <cstdlib>

#include "engine/argon2/kernel.hpp"

namespace {

const bool kChosen = [] {
  const char* name = std::getenv("ZERAN_TEST_KERNEL");
  if (name == nullptr || *name == '\0') return false;
  const auto kernel = zeran::argon2::kernelNamed(name);
  if (!kernel || !zeran::argon2::chooseDefaultKernel(*kernel)) {
    std::fprintf(stderr, "ZERAN_TEST_KERNEL=%s: no such kernel on this processor\n", name);
    std::exit(2);
  }
  return true;
}();

}  // namespace
