// An _exit() put in front of the C library's (LD_PRELOAD) that lets time pass
// before the process ends, as on a loaded phone or under an emulator: the
// other threads run on between an exit's last words and the end, and whatever
// they write then shows up below those words.
//
//   ZERAN_SLOW_EXIT_MS  how long the end waits, in milliseconds (300 unless
//                       set)
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

extern "C" void _exit(int status) {
  long ms = 300;
  if (const char* text = std::getenv("ZERAN_SLOW_EXIT_MS")) ms = std::strtol(text, nullptr, 10);
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0) {
  }
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}
