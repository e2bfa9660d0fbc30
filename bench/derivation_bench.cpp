// What a whole derivation costs, step by step, next to the Argon2id inside
// it, and the whole program against a program that runs Debian's libargon2
// with the same parameters; everything measured in one run, rounds
// interleaved so that a busy machine slows every part alike.
//   derivation_bench [runs] [--zeran PATH] [--before PATH] [--kernel NAME]
// runs: rounds (default 5; medians and min..max are printed). --zeran: the
// program whose whole runs are timed (default: ../zeran beside this
// program's folder); --before: another build of it, timed alongside (a
// before-and-after comparison). NAME: the compression kernel of the
// in-process steps (the program itself always takes its fastest).
//
// The whole run is `zeran -w 27 derive` with the secret on its standard
// input, warm (its files in the page cache). Its steps: the program's start
// and end (timed as `zeran --version`), the self-test, mapping and first
// touch of the 256 MiB area, Argon2id on an area already faulted in, and the
// rest of the scheme (NFKD, the salt, HKDF, the words); what is left is the
// prompts, the display and the wipes around them. At a terminal the program
// faults the area in while the user types; with the secret piped in, as
// here, it does not, and the in-process derivations on a fresh area and on
// one faulted in ahead show what that saves.
#include <argon2.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/argon2/argon2id_core.hpp"
#include "engine/argon2/kernel.hpp"
#include "engine/argon2/prepared_memory.hpp"
#include "engine/argon2id.hpp"
#include "engine/bip39_scheme.hpp"
#include "engine/self_test.hpp"
#include "engine/wordlist.hpp"
#include "engine/zeran_scheme.hpp"

extern char** environ;

namespace {

namespace core = zeran::argon2;
const auto& kParams = zeran::kZeranArgon2;
const std::string kSecret = "correct horse battery staple";
const std::vector<std::uint8_t> kSalt(32, 0x5a);

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
  double median, lo, hi;
};
Figures figuresOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

// Runs `argv` with `input` on its standard input, sent `typing` after the
// start (a user at the prompt), and its output discarded; returns the
// seconds from sending the input to the end. Aborts unless the program
// succeeds (a benchmark has nothing to say otherwise).
double runProcess(const std::vector<std::string>& argv, const std::string& input,
                  std::chrono::milliseconds typing = std::chrono::milliseconds(0)) {
  int in[2];
  if (pipe(in) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (typing.count() > 0) std::this_thread::sleep_for(typing);
  const auto sent = std::chrono::steady_clock::now();
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) std::abort();
  close(in[1]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::abort();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
}

// How long after its start a user's secret reaches the program: no one
// types or pastes one faster.
constexpr std::chrono::milliseconds kTyping(500);

// What the reference program does: one Argon2id through Debian's libargon2
// with zeran's parameters, in a process of its own (main below, with
// --libargon2-process).
int libargon2Process() {
  std::uint8_t tag[64];
  return argon2id_hash_raw(kParams.passes, kParams.memoryKiB, kParams.lanes, kSecret.data(),
                           kSecret.size(), kSalt.data(), kSalt.size(), tag, sizeof tag) == ARGON2_OK
             ? 0
             : 1;
}

void argon2Step() {
  std::vector<std::uint8_t> tag(64);
  if (zeran::argon2idHash(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kSecret.data()),
                                        kSecret.size()),
          kSalt, kParams, tag)) {
    std::abort();
  }
}

void prepareArea() {
  zeran::prepareArgon2idMemory(kParams);
  core::awaitPreparedMemory();
}

struct Step {
  const char* name;
  std::function<double()> time;  // one timed run, seconds
  std::vector<double> runs;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--libargon2-process") == 0) return libargon2Process();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int rounds = 5;
  std::string beforePath;
  std::string zeranPath =
      (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "zeran").string();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--zeran") == 0 && i + 1 < argc) {
      zeranPath = argv[++i];
    } else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) {
      beforePath = argv[++i];
    } else if (std::strcmp(argv[i], "--kernel") == 0 && i + 1 < argc) {
      const auto kernel = core::kernelNamed(argv[++i]);
      if (!kernel || !core::chooseDefaultKernel(*kernel)) {
        std::fprintf(stderr, "kernel %s: not available on this processor\n", argv[i]);
        return 2;
      }
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  if (zeran::loadWordlist()) return 1;
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const bool haveZeran = access(zeranPath.c_str(), X_OK) == 0;
  std::printf("kernel %s; whole runs of %s%s\n",
              std::string(core::kernelName(core::defaultKernel())).c_str(), zeranPath.c_str(),
              haveZeran ? "" : " (not found: in-process steps only)");
  // The program always takes the fastest kernel: against a narrower one's
  // Argon2id, the whole-run ratios below compare two kernels.
  if (core::defaultKernel() != core::bestKernel()) {
    std::printf("whole runs use the program's own kernel, %s: the whole-run ratios mix kernels\n",
                std::string(core::kernelName(core::bestKernel())).c_str());
  }

  std::vector<Step> steps = {
      {"whole run: zeran -w 27 derive",
       [&] {
         return seconds([&] { runProcess({zeranPath, "-w", "27", "derive"}, kSecret + "\n"); });
       },
       {}},
      {"from Enter to the end, secret typed at 0.5 s",
       [&] {
         return runProcess({zeranPath, "-w", "27", "derive"}, kSecret + "\n", kTyping);
       },
       {}},
      {"  start and end of the program (--version)",
       [&] { return seconds([&] {
               runProcess({zeranPath, "--version"}, "");
             }); },
       {}},
      {"  self-test", [] { return seconds([] { (void)zeran::runSelfTest(); }); }, {}},
      {"  map and first touch of the area", [] { return seconds(prepareArea); }, {}},
      {"  Argon2id, area faulted in",
       [] {
         prepareArea();
         return seconds(argon2Step);
       },
       {}},
      {"  zeran derivation, area faulted in",
       [] {
         prepareArea();
         return seconds([] {
           if (!zeran::deriveZERANMnemonic({}, kSecret, "", 27, 0)) std::abort();
         });
       },
       {}},
      {"zeran derivation, fresh area",
       [] {
         return seconds([] {
           if (!zeran::deriveZERANMnemonic({}, kSecret, "", 27, 0)) std::abort();
         });
       },
       {}},
      {"Argon2id as the engine calls it, fresh area", [] { return seconds(argon2Step); }, {}},
      {"libargon2 program, same parameters",
       [&] { return seconds([&] {
               runProcess({self, "--libargon2-process"}, "");
             }); },
       {}},
      {"bip39 derivation (24 words)",
       [] {
         return seconds([] {
           if (!zeran::deriveBIP39Mnemonic({}, kSecret, "", 24)) std::abort();
         });
       },
       {}},
  };
  if (!haveZeran) steps.erase(steps.begin(), steps.begin() + 3);
  if (!beforePath.empty()) {
    steps.push_back(
        {"from Enter to the end, the --before build",
         [&] {
           return runProcess({beforePath, "-w", "27", "derive"}, kSecret + "\n", kTyping);
         },
         {}});
    steps.push_back(
        {"whole run of the --before build",
         [&] {
           return seconds([&] { runProcess({beforePath, "-w", "27", "derive"}, kSecret + "\n"); });
         },
         {}});
  }

  // A warm-up round (page cache, code, the huge-page pool), then rounds
  // interleaved, each starting one step further on.
  for (auto& s : steps) (void)s.time();
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      Step& s = steps[(i + static_cast<std::size_t>(r)) % steps.size()];
      s.runs.push_back(s.time());
    }
  }

  std::printf("\nmedian of %d rounds, seconds (min..max)\n", rounds);
  auto find = [&](const char* prefix) -> const Step* {
    for (const auto& s : steps) {
      if (std::strstr(s.name, prefix) != nullptr) return &s;
    }
    return nullptr;
  };
  for (const auto& s : steps) {
    const Figures f = figuresOf(s.runs);
    std::printf("  %-46s %7.3f  (%.3f..%.3f)\n", s.name, f.median, f.lo, f.hi);
  }

  const double argon2Ready = figuresOf(find("Argon2id, area faulted in")->runs).median;
  const double derivationReady = figuresOf(find("zeran derivation, area")->runs).median;
  std::printf("  %-46s %7.3f  (derivation less its Argon2id)\n", "  rest of the scheme",
              derivationReady - argon2Ready);
  const double derivationFresh = figuresOf(find("zeran derivation, fresh")->runs).median;
  std::printf("  %-46s %7.3f  (derivation on a fresh area less on one faulted in)\n",
              "faulting in while the user types saves", derivationFresh - derivationReady);
  const Step* libargon2 = find("libargon2 program");
  if (const Step* whole = find("whole run")) {
    const double w = figuresOf(whole->runs).median;
    const double start = figuresOf(find("start and end")->runs).median;
    const double selfTest = figuresOf(find("self-test")->runs).median;
    std::printf("  %-46s %7.3f  (whole run less Argon2id, start, self-test, rest)\n",
                "  left: prompts, display, area not ready",
                w - argon2Ready - start - selfTest - (derivationReady - argon2Ready));
    // Round by round: the two whole programs ran side by side.
    std::vector<double> ratios, overTarget;
    for (std::size_t i = 0; i < whole->runs.size(); ++i) {
      ratios.push_back(whole->runs[i] / libargon2->runs[i]);
    }
    const Figures r = figuresOf(ratios);
    const double budget = 1.1 * argon2Ready + 0.020;
    const double typed = figuresOf(find("from Enter to the end, secret")->runs).median;
    std::printf(
        "\nfrom Enter to the end / (1.1 x its Argon2id + 20 ms): %.3f s / %.3f s = %.3f "
        "(target at most 1.00)\n",
        typed, budget, typed / budget);
    std::printf(
        "whole run / (1.1 x its Argon2id + 20 ms): %.3f s / %.3f s = %.3f (target at "
        "most 1.00)\n",
        w, budget, w / budget);
    std::printf(
        "whole run / libargon2 program: %.3f (%.3f..%.3f round by round; target at most "
        "0.30)\n",
        r.median, r.lo, r.hi);
  }
  auto compare = [&](const char* ours, const char* theirs, const char* what) {
    const Step* x = find(ours);
    const Step* y = find(theirs);
    if (x == nullptr || y == nullptr) return;
    std::vector<double> ratios;
    ratios.reserve(x->runs.size());
    for (std::size_t i = 0; i < x->runs.size(); ++i) ratios.push_back(x->runs[i] / y->runs[i]);
    const Figures r = figuresOf(ratios);
    std::printf("%s / the --before build's: %.3f (%.3f..%.3f round by round)\n", what, r.median,
                r.lo, r.hi);
  };
  compare("whole run:", "whole run of the --before", "whole run");
  compare("from Enter to the end, secret", "from Enter to the end, the --before",
          "from Enter to the end");
  const Step* fresh = find("fresh area");
  std::printf("engine Argon2id, fresh area / libargon2 program: %.3f\n",
              figuresOf(fresh->runs).median / figuresOf(libargon2->runs).median);
  return 0;
}
