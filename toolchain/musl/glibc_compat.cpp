// The glibc-only symbols that Debian's static arm64 archives of OpenSSL and
// utf8proc (and libargon2, the tests' reference) reference, for the static
// musl build (linked only there). Those
// archives were compiled against glibc with _FORTIFY_SOURCE and large-file
// names; everything else they call musl provides.
//
// Each function behaves soundly rather than merely linking:
// - the _chk functions check the bound the compiler passed and abort on an
//   overflow, as glibc's do;
// - fopen64 is fopen (musl's off_t is always 64 bits wide);
// - the ucontext functions report failure: musl has no implementation, and
//   their only user, OpenSSL's asynchronous jobs, then refuses to start a job
//   (this program never starts one).
#include <errno.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <ucontext.h>

extern "C" {

void* __memcpy_chk(void* dest, const void* src, size_t len, size_t destlen) {
  if (len > destlen) abort();
  return memcpy(dest, src, len);
}

void* __memset_chk(void* dest, int c, size_t len, size_t destlen) {
  if (len > destlen) abort();
  return memset(dest, c, len);
}

// The flag asks for %n checks in writable formats; musl's printf has no such
// mode, and these callers never pass %n.
int __vfprintf_chk(FILE* stream, int /*flag*/, const char* format, va_list args) {
  return vfprintf(stream, format, args);
}

int __fprintf_chk(FILE* stream, int flag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = __vfprintf_chk(stream, flag, format, args);
  va_end(args);
  return written;
}

// sprintf into a buffer the compiler knows to be `size` bytes long: an output
// that would not fit is an overflow. A size of (size_t)-1 means the compiler
// did not know the buffer's size; the call is then a plain sprintf (a bound
// that large is no bound, and vsnprintf may refuse one above INT_MAX).
int __sprintf_chk(char* out, int /*flag*/, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = 0;
  if (size == static_cast<size_t>(-1)) {
    written = vsprintf(out, format, args);
  } else {
    written = vsnprintf(out, size, format, args);
    if (written >= 0 && static_cast<size_t>(written) >= size) abort();
  }
  va_end(args);
  return written;
}

// The word index of a descriptor in an fd_set, for FD_SET and friends: a
// descriptor outside the set's range would write past it.
long __fdelt_chk(long fd) {
  if (fd < 0 || fd >= FD_SETSIZE) abort();
  return fd / (8 * static_cast<long>(sizeof(long)));
}

// glibc also checks that the jump does not land in a frame already left;
// musl keeps no record to check against, so this is a plain longjmp.
[[noreturn]] void __longjmp_chk(jmp_buf env, int value) { longjmp(env, value); }

FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

int getcontext(ucontext_t* /*context*/) {
  errno = ENOSYS;
  return -1;
}

// Only ever called after a getcontext that succeeded, which never happens.
void makecontext(ucontext_t* /*context*/, void (* /*entry*/)(), int /*argc*/, ...) {}

int setcontext(const ucontext_t* /*context*/) {
  errno = ENOSYS;
  return -1;
}

}  // extern "C"
