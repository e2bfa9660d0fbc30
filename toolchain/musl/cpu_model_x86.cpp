// The processor description behind __builtin_cpu_supports, for the static
// x86-64 musl build: Zig's compiler runtime lacks it, and the Argon2 kernel
// choice asks it for AVX2 and AVX-512F. The layout and bit numbers are the
// compiler runtime's (its __processor_model and ProcessorFeatures); only the
// features the program asks about are filled in, each only when the
// operating system also saves the registers it needs, as the runtime's own
// check does. Everything else reads as absent.
#include <cpuid.h>

#include <cstdint>

namespace {

constexpr unsigned kFeatureAvx = 9;
constexpr unsigned kFeatureAvx2 = 10;
constexpr unsigned kFeatureAvx512f = 15;

uint64_t enabledStates() {
  uint32_t low = 0;
  uint32_t high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (uint64_t{high} << 32) | low;
}

}  // namespace

extern "C" {

struct ProcessorModel {
  unsigned vendor;
  unsigned type;
  unsigned subtype;
  unsigned features[1];
};

ProcessorModel __cpu_model;
unsigned __cpu_features2[3];

int __cpu_indicator_init() {
  if (__cpu_model.vendor != 0) return 0;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return -1;
  const unsigned maxLeaf = eax;
  __cpu_model.vendor = ebx;  // nonzero: detection has run
  __get_cpuid(1, &eax, &ebx, &ecx, &edx);
  const bool osSavesState = (ecx & bit_OSXSAVE) != 0;
  const uint64_t states = osSavesState ? enabledStates() : 0;
  const bool ymm = (states & 0x6) == 0x6;    // SSE and AVX state
  const bool zmm = (states & 0xe6) == 0xe6;  // and the opmask and upper ZMM state
  unsigned features = 0;
  if (ymm && (ecx & bit_AVX) != 0) features |= 1U << kFeatureAvx;
  if (maxLeaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if (ymm && (ebx & bit_AVX2) != 0) features |= 1U << kFeatureAvx2;
    if (zmm && (ebx & bit_AVX512F) != 0) features |= 1U << kFeatureAvx512f;
  }
  __cpu_model.features[0] = features;
  return 0;
}

}  // extern "C"
