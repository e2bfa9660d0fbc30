// Prints what one derivation costs next to the Argon2id call inside it,
// measured side by side in one run: the zeran scheme should add almost
// nothing to its Argon2id step.
//   derivation_bench [runs]    (default 5; medians are printed)
#include <argon2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/argon2id.hpp"
#include "engine/bip39_scheme.hpp"
#include "engine/wordlist.hpp"
#include "engine/zeran_scheme.hpp"

namespace {

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (zeran::loadWordlist()) return 1;

  const std::string secret = "correct horse battery staple";
  std::vector<std::uint8_t> salt(32, 0x5a);
  std::vector<std::uint8_t> tag(64);
  const auto& p = zeran::kZeranArgon2;

  std::vector<double> derivation, argon2, plain, bip39;
  for (int i = 0; i < runs; ++i) {
    // Interleaved so that drift in the machine's speed hits all alike.
    derivation.push_back(seconds([&] {
      if (!zeran::deriveZERANMnemonic(secret, "", 27, 0)) std::abort();
    }));
    argon2.push_back(seconds([&] {
      if (zeran::argon2idHash(
              std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(secret.data()),
                                            secret.size()),
              salt, p, tag))
        std::abort();
    }));
    plain.push_back(seconds([&] {
      if (argon2id_hash_raw(p.passes, p.memoryKiB, p.lanes, secret.data(), secret.size(),
                            salt.data(), salt.size(), tag.data(), tag.size()) != ARGON2_OK) {
        std::abort();
      }
    }));
    bip39.push_back(seconds([&] {
      if (!zeran::deriveBIP39Mnemonic(secret, "", 24)) std::abort();
    }));
  }

  const double d = median(derivation), a = median(argon2), r = median(plain), b = median(bip39);
  std::printf("runs: %d (medians)\n", runs);
  std::printf("zeran derivation (n=27)          %8.3f s\n", d);
  std::printf("Argon2id as the engine calls it  %8.3f s\n", a);
  std::printf("Argon2id, reference library call %8.3f s\n", r);
  std::printf("bip39 derivation (24 words)      %8.3f ms\n", b * 1e3);
  std::printf("derivation / engine Argon2id     %8.3f  (overhead %+.2f %%)\n", d / a,
              (d / a - 1) * 100);
  std::printf("engine Argon2id / reference call %8.3f\n", a / r);
  return 0;
}
