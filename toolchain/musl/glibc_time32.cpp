// The C library calls of Debian's 32-bit ARM (armhf) OpenSSL archive, in the
// shape that archive was compiled for, for the static musl build (linked only
// for 32-bit ARM). glibc's armhf ABI has a 32-bit time_t and passes file
// offsets, sizes and inode numbers through its large-file names (stat64,
// lseek64, ...); musl 1.2 has a 64-bit time_t and one set of names. Calling
// musl's functions directly would let them write 64-bit times into the
// archive's smaller structures, past their end.
//
// The build renames each of these references in a copy of the archive
// (time32-symbols.txt beside this file) to the __glibc32_ function here, which
// calls musl's and converts. A time beyond what 32 bits hold (2038) is an
// error (EOVERFLOW), as glibc's own 32-bit calls report it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace {

struct Timespec32 {
  int32_t tv_sec;
  int32_t tv_nsec;
};

struct Timeval32 {
  int32_t tv_sec;
  int32_t tv_usec;
};

// glibc's struct stat64 on 32-bit ARM (the kernel's stat64 layout).
struct Stat64 {
  uint64_t st_dev;
  uint32_t pad1;
  uint32_t st_ino32;
  uint32_t st_mode;
  uint32_t st_nlink;
  uint32_t st_uid;
  uint32_t st_gid;
  uint64_t st_rdev;
  uint32_t pad2;
  int64_t st_size;
  int32_t st_blksize;
  int64_t st_blocks;
  Timespec32 st_atim;
  Timespec32 st_mtim;
  Timespec32 st_ctim;
  uint64_t st_ino;
};
static_assert(offsetof(Stat64, st_size) == 48 && offsetof(Stat64, st_blocks) == 64 &&
              offsetof(Stat64, st_atim) == 72 && offsetof(Stat64, st_ino) == 96 &&
              sizeof(Stat64) == 104);

bool fits32(time_t seconds) { return seconds >= INT32_MIN && seconds <= INT32_MAX; }

int overflow() {
  errno = EOVERFLOW;
  return -1;
}

bool toTimespec32(const timespec& in, Timespec32* out) {
  if (!fits32(in.tv_sec)) return false;
  out->tv_sec = static_cast<int32_t>(in.tv_sec);
  out->tv_nsec = static_cast<int32_t>(in.tv_nsec);
  return true;
}

int toStat64(int result, const struct stat& in, Stat64* out) {
  if (result != 0) return result;
  *out = Stat64{};
  out->st_dev = in.st_dev;
  out->st_ino32 = static_cast<uint32_t>(in.st_ino);
  out->st_mode = in.st_mode;
  out->st_nlink = in.st_nlink;
  out->st_uid = in.st_uid;
  out->st_gid = in.st_gid;
  out->st_rdev = in.st_rdev;
  out->st_size = in.st_size;
  out->st_blksize = static_cast<int32_t>(in.st_blksize);
  out->st_blocks = in.st_blocks;
  out->st_ino = in.st_ino;
  if (!toTimespec32(in.st_atim, &out->st_atim) || !toTimespec32(in.st_mtim, &out->st_mtim) ||
      !toTimespec32(in.st_ctim, &out->st_ctim)) {
    return overflow();
  }
  return 0;
}

}  // namespace

extern "C" {

int __glibc32_clock_gettime(clockid_t clock, Timespec32* out) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return -1;
  return toTimespec32(now, out) ? 0 : overflow();
}

int __glibc32_gettimeofday(Timeval32* out, void* /*zone*/) {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
  if (!fits32(now.tv_sec)) return overflow();
  if (out != nullptr) {
    out->tv_sec = static_cast<int32_t>(now.tv_sec);
    out->tv_usec = static_cast<int32_t>(now.tv_nsec / 1000);
  }
  return 0;
}

int32_t __glibc32_time(int32_t* out) {
  const time_t now = time(nullptr);
  if (!fits32(now)) return overflow();
  if (out != nullptr) *out = static_cast<int32_t>(now);
  return static_cast<int32_t>(now);
}

struct tm* __glibc32_gmtime_r(const int32_t* seconds, struct tm* out) {
  const time_t wide = *seconds;
  return gmtime_r(&wide, out);
}

int __glibc32_select(int count, fd_set* read, fd_set* write, fd_set* except, Timeval32* timeout) {
  if (timeout == nullptr) return select(count, read, write, except, nullptr);
  timeval wide{timeout->tv_sec, timeout->tv_usec};
  const int ready = select(count, read, write, except, &wide);
  // Linux writes back the time left; so does glibc.
  timeout->tv_sec = static_cast<int32_t>(wide.tv_sec);
  timeout->tv_usec = static_cast<int32_t>(wide.tv_usec);
  return ready;
}

int __glibc32_stat64(const char* path, Stat64* out) {
  struct stat wide {};
  return toStat64(stat(path, &wide), wide, out);
}

int __glibc32_lstat64(const char* path, Stat64* out) {
  struct stat wide {};
  return toStat64(lstat(path, &wide), wide, out);
}

int __glibc32_fstat64(int fd, Stat64* out) {
  struct stat wide {};
  return toStat64(fstat(fd, &wide), wide, out);
}

// The large-file names take and give what musl's plain names do (musl's
// off_t, struct flock and struct dirent are glibc's 64-bit ones).
int __glibc32_open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
  va_end(args);
  return open(path, flags, mode);
}

int __glibc32_fcntl64(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  const long argument = va_arg(args, long);
  va_end(args);
  return fcntl(fd, command, argument);
}

off_t __glibc32_lseek64(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }

void* __glibc32_mmap64(void* address, size_t length, int protection, int flags, int fd,
                       off_t offset) {
  return mmap(address, length, protection, flags, fd, offset);
}

struct dirent* __glibc32_readdir64(DIR* directory) {
  return readdir(directory);
}

}  // extern "C"
