// The converters the 32-bit ARM build puts under the armhf OpenSSL archive's
// C library references (toolchain/musl/glibc_time32.cpp), called with the
// structures glibc's 32-bit-time ABI has: each fills exactly those bytes, with
// the values musl's own calls give.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

extern "C" {
int __glibc32_clock_gettime(clockid_t clock, int32_t* out);
int __glibc32_gettimeofday(int32_t* out, void* zone);
int32_t __glibc32_time(int32_t* out);
struct tm* __glibc32_gmtime_r(const int32_t* seconds, struct tm* out);
int __glibc32_select(int count, fd_set* read, fd_set* write, fd_set* except, int32_t* timeout);
int __glibc32_stat64(const char* path, void* out);
int __glibc32_lstat64(const char* path, void* out);
int __glibc32_fstat64(int fd, void* out);
int __glibc32_open64(const char* path, int flags, ...);
off_t __glibc32_lseek64(int fd, off_t offset, int whence);
}

namespace {

// A structure of `size` bytes followed by guard bytes that must stay as they
// were: a converter writing a 64-bit time past the 32-bit shape shows there.
template <size_t size>
struct Guarded {
  static constexpr unsigned char kGuard = 0xa5;
  alignas(8) std::array<unsigned char, size + 16> bytes;
  Guarded() { bytes.fill(kGuard); }
  void* data() { return bytes.data(); }
  int32_t word(size_t offset) const {
    int32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  }
  int64_t wide(size_t offset) const {
    int64_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  }
  bool guardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i) {
      if (bytes[i] != kGuard) return false;
    }
    return true;
  }
};

TEST(GlibcTime32, ClockCallsFillThe32BitShapes) {
  const time_t before = time(nullptr);
  Guarded<8> clockTime;
  ASSERT_EQ(__glibc32_clock_gettime(CLOCK_REALTIME, static_cast<int32_t*>(clockTime.data())), 0);
  Guarded<8> value;
  ASSERT_EQ(__glibc32_gettimeofday(static_cast<int32_t*>(value.data()), nullptr), 0);
  Guarded<4> seconds;
  const int32_t returned = __glibc32_time(static_cast<int32_t*>(seconds.data()));
  const time_t after = time(nullptr);
  for (int32_t shown : {clockTime.word(0), value.word(0), seconds.word(0), returned}) {
    EXPECT_GE(shown, before);
    EXPECT_LE(shown, after);
  }
  EXPECT_GE(clockTime.word(4), 0);
  EXPECT_LT(clockTime.word(4), 1000000000);
  EXPECT_LT(value.word(4), 1000000);
  EXPECT_TRUE(clockTime.guardIntact() && value.guardIntact() && seconds.guardIntact());
}

TEST(GlibcTime32, GmtimeReadsA32BitTime) {
  // Guard bytes right after the 32-bit value would be read as its high half
  // by a converter that took it for 64 bits.
  Guarded<4> seconds;
  const int32_t moment = 1700000000;  // 2023-11-14 22:13:20 UTC
  std::memcpy(seconds.data(), &moment, sizeof moment);
  struct tm broken {};
  ASSERT_NE(__glibc32_gmtime_r(static_cast<const int32_t*>(seconds.data()), &broken), nullptr);
  EXPECT_EQ(broken.tm_year, 123);
  EXPECT_EQ(broken.tm_mon, 10);
  EXPECT_EQ(broken.tm_mday, 14);
  EXPECT_EQ(broken.tm_hour, 22);
  EXPECT_EQ(broken.tm_min, 13);
  EXPECT_EQ(broken.tm_sec, 20);
}

TEST(GlibcTime32, SelectTakesA32BitTimeout) {
  Guarded<8> timeout;
  const int32_t zero[2] = {0, 0};
  std::memcpy(timeout.data(), zero, sizeof zero);
  EXPECT_EQ(__glibc32_select(0, nullptr, nullptr, nullptr, static_cast<int32_t*>(timeout.data())),
            0);
  EXPECT_TRUE(timeout.guardIntact());
}

TEST(GlibcTime32, StatFillsGlibcsStat64) {
  char path[] = "/tmp/zeran-stat64-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "twelve bytes", 12), 12);
  const timespec times[2] = {{1234567890, 5}, {1300000000, 7}};
  ASSERT_EQ(futimens(fd, times), 0);
  struct stat wide {};
  ASSERT_EQ(fstat(fd, &wide), 0);

  Guarded<104> byFd, byPath, byLink;
  EXPECT_EQ(__glibc32_fstat64(fd, byFd.data()), 0);
  EXPECT_EQ(__glibc32_stat64(path, byPath.data()), 0);
  EXPECT_EQ(__glibc32_lstat64(path, byLink.data()), 0);
  for (auto* st : {&byFd, &byPath, &byLink}) {
    EXPECT_EQ(st->wide(48), 12);                                   // st_size
    EXPECT_EQ(static_cast<uint32_t>(st->word(16)), wide.st_mode);  // st_mode
    EXPECT_EQ(st->word(72), 1234567890);                           // st_atim
    EXPECT_EQ(st->word(76), 5);
    EXPECT_EQ(st->word(80), 1300000000);  // st_mtim
    EXPECT_EQ(st->word(84), 7);
    EXPECT_EQ(static_cast<uint64_t>(st->wide(96)), wide.st_ino);  // st_ino
    EXPECT_TRUE(st->guardIntact());
  }
  close(fd);
  unlink(path);
}

TEST(GlibcTime32, LargeFileNamesPassWideOffsetsAndModes) {
  char dir[] = "/tmp/zeran-lfs-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/file";
  const int fd = __glibc32_open64(path.c_str(), O_CREAT | O_RDWR | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Past 4 GiB: an offset cut to 32 bits would land elsewhere.
  const off_t far = (off_t{5} << 30) + 3;
  EXPECT_EQ(__glibc32_lseek64(fd, far, SEEK_SET), far);
  close(fd);
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
