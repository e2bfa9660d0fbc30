#include "platform/time64_fallback.hpp"

#if defined(__arm__)
#include <errno.h>
#include <signal.h>
#include <ucontext.h>

#include <algorithm>
#include <array>

namespace zeran {
namespace {

// SYS_SECCOMP: the si_code of a SIGSYS the seccomp filter raised.
constexpr int kSeccompTrap = 1;

// 32-bit ARM EABI numbers of the 64-bit-time calls, and statx, for each of
// which musl falls back to a 32-bit form (clock_gettime, clock_getres,
// clock_nanosleep, timer_gettime, timer_settime, timerfd_gettime,
// timerfd_settime, utimensat, pselect6, ppoll, recvmmsg, rt_sigtimedwait,
// futex, sched_rr_get_interval; fstatat64) on ENOSYS.
constexpr std::array<long, 15> kTime32Forms = {397, 403, 406, 407, 408, 409, 410, 411,
                                               412, 413, 414, 417, 421, 422, 423};

void install() {
  struct sigaction action {};
  action.sa_sigaction = [](int signal, siginfo_t* info, void* context) {
    answerTrappedCall(signal, info, context);
  };
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&action.sa_mask);
  sigaction(SIGSYS, &action, nullptr);
}

// Before any other initialiser of the program (and so before main), so that
// no call made by start-up code can meet the filter unanswered.
[[gnu::constructor(101)]] void installAtStart() { install(); }

}  // namespace

bool hasTime32Form(long number) {
  return std::find(kTime32Forms.begin(), kTime32Forms.end(), number) != kTime32Forms.end();
}

void answerTrappedCall(int /*signal*/, void* rawInfo, void* rawContext) {
  const auto* info = static_cast<const siginfo_t*>(rawInfo);
  auto* context = static_cast<ucontext_t*>(rawContext);
  if (info->si_code == kSeccompTrap && hasTime32Form(info->si_syscall)) {
    // The trapped call returns this in r0, as the kernel's own answer would.
    context->uc_mcontext.arm_r0 = static_cast<unsigned long>(-ENOSYS);
    return;
  }
  // Not ours to answer: end as the filter would have ended the process.
  struct sigaction fatal {};
  fatal.sa_handler = SIG_DFL;
  sigemptyset(&fatal.sa_mask);
  sigaction(SIGSYS, &fatal, nullptr);
  sigset_t sys;
  sigemptyset(&sys);
  sigaddset(&sys, SIGSYS);
  sigprocmask(SIG_UNBLOCK, &sys, nullptr);
  raise(SIGSYS);
}

}  // namespace zeran
#endif
