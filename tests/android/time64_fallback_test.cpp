// The SIGSYS answer of the 32-bit ARM build (platform/time64_fallback.cpp):
// a 64-bit-time call that Android's older filters trap comes back as ENOSYS,
// so that musl repeats it in the 32-bit form those filters allow; any other
// trapped call, or a SIGSYS that no filter raised, ends the process as
// before; and the handler is in place before main.
#include "platform/time64_fallback.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>

#include <cstring>

namespace {

constexpr int kSeccompTrap = 1;  // SYS_SECCOMP

// The registers of a trapped call: r0 holds its first argument until the
// handler writes the result there.
struct Trap {
  siginfo_t info{};
  ucontext_t context{};

  Trap(int code, long number) {
    info.si_signo = SIGSYS;
    info.si_code = code;
    info.si_syscall = static_cast<int>(number);
    context.uc_mcontext.arm_r0 = 7;
  }
  long answer() {
    zeran::answerTrappedCall(SIGSYS, &info, &context);
    return static_cast<long>(context.uc_mcontext.arm_r0);
  }
};

TEST(Time64Fallback, AnswersEachTrappedTimeCallWithEnosys) {
  // (name, 32-bit ARM EABI number)
  const struct {
    const char* name;
    long number;
  } cases[] = {
      {"clock_gettime64", 403},
      {"clock_getres_time64", 406},
      {"clock_nanosleep_time64", 407},
      {"timer_gettime64", 408},
      {"timer_settime64", 409},
      {"timerfd_gettime64", 410},
      {"timerfd_settime64", 411},
      {"utimensat_time64", 412},
      {"pselect6_time64", 413},
      {"ppoll_time64", 414},
      {"recvmmsg_time64", 417},
      {"rt_sigtimedwait_time64", 421},
      {"futex_time64", 422},
      {"sched_rr_get_interval_time64", 423},
      {"statx", 397},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(zeran::hasTime32Form(c.number));
    EXPECT_EQ(Trap(kSeccompTrap, c.number).answer(), -ENOSYS);
  }
}

TEST(Time64Fallback, LeavesTheCallsWithoutA32BitFormAlone) {
  // semtimedop_time64 and clock_settime64 have no form every release allows;
  // set_robust_list and accept are refused outright.
  for (long number : {420L, 404L, 338L, 285L, 263L}) {
    EXPECT_FALSE(zeran::hasTime32Form(number)) << number;
  }
}

TEST(Time64FallbackDeathTest, OtherTrappedCallsStillEndTheProcess) {
  // set_robust_list, trapped: the process ends by SIGSYS as without the handler.
  EXPECT_EXIT(Trap(kSeccompTrap, 338).answer(), testing::KilledBySignal(SIGSYS), "");
  // A SIGSYS sent by another process is no trapped call, whatever it names.
  EXPECT_EXIT(Trap(SI_USER, 403).answer(), testing::KilledBySignal(SIGSYS), "");
}

TEST(Time64Fallback, IsInstalledBeforeMain) {
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGSYS, nullptr, &current), 0);
  EXPECT_TRUE((current.sa_flags & SA_SIGINFO) != 0);
  EXPECT_NE(reinterpret_cast<void*>(current.sa_sigaction), nullptr);
}

}  // namespace
