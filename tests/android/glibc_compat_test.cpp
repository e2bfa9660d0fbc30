// The glibc symbols that the static musl build provides for Debian's
// archives (toolchain/musl/glibc_compat.cpp), called as those
// archives call them: each does its job, and each bound check stops the
// program where glibc's would.
#include <errno.h>
#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <ucontext.h>
#include <unistd.h>

#include <functional>
#include <string>

extern "C" {
void* __memcpy_chk(void* dest, const void* src, size_t len, size_t destlen);
void* __memset_chk(void* dest, int c, size_t len, size_t destlen);
int __fprintf_chk(FILE* stream, int flag, const char* format, ...);
int __sprintf_chk(char* out, int flag, size_t size, const char* format, ...);
long __fdelt_chk(long fd);
[[noreturn]] void __longjmp_chk(jmp_buf env, int value);
FILE* fopen64(const char* path, const char* mode);
}

namespace {

// What the compiler passes for a buffer whose size it does not know.
constexpr size_t kUnknownSize = static_cast<size_t>(-1);

// Sizes the compiler cannot see through, so that no call is folded or
// refused at build time.
size_t opaque(size_t n) {
  static volatile size_t sink;
  sink = n;
  return sink;
}

TEST(GlibcCompat, CopiesAndFillsUpToTheBound) {
  char buffer[8] = {};
  EXPECT_EQ(__memcpy_chk(buffer, "abcdefgh", opaque(8), opaque(sizeof buffer)), buffer);
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
  EXPECT_EQ(__memset_chk(buffer, 'z', opaque(3), opaque(sizeof buffer)), buffer);
  EXPECT_EQ(std::string(buffer, 8), "zzzdefgh");
}

TEST(GlibcCompat, SprintfWritesWithinItsBufferAndWithAnUnknownSize) {
  char exact[7];
  EXPECT_EQ(__sprintf_chk(exact, 1, opaque(sizeof exact), "%s %d", "abc", 42), 6);
  EXPECT_STREQ(exact, "abc 42");
  // OpenSSL's callers often write into a pointer whose size is unknown.
  char large[64];
  EXPECT_EQ(__sprintf_chk(large, 1, opaque(kUnknownSize), "%s-%05d", "key", 7), 9);
  EXPECT_STREQ(large, "key-00007");
}

TEST(GlibcCompat, FprintfFormatsIntoTheStream) {
  char* text = nullptr;
  size_t length = 0;
  FILE* stream = open_memstream(&text, &length);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(__fprintf_chk(stream, 1, "%s=%d;", "words", 27), 9);
  ASSERT_EQ(fclose(stream), 0);
  EXPECT_EQ(std::string(text, length), "words=27;");
  free(text);
}

TEST(GlibcCompat, DescriptorWordOfAnFdSet) {
  const long bits = 8 * static_cast<long>(sizeof(long));
  const long cases[][2] = {
      {0, 0}, {bits - 1, 0}, {bits, 1}, {FD_SETSIZE - 1, (FD_SETSIZE - 1) / bits}};
  for (const auto& [fd, word] : cases) {
    SCOPED_TRACE(fd);
    EXPECT_EQ(__fdelt_chk(fd), word);
  }
}

TEST(GlibcCompat, LongjmpReturnsToSetjmpWithTheValue) {
  jmp_buf env;
  volatile int jumps = 0;
  const int value = setjmp(env);
  if (value == 0) {
    jumps = jumps + 1;
    __longjmp_chk(env, 7);
  }
  EXPECT_EQ(value, 7);
  EXPECT_EQ(jumps, 1);
}

TEST(GlibcCompat, Fopen64OpensFilesForWritingAndReading) {
  char path[] = "/tmp/zeran-fopen64-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  FILE* out = fopen64(path, "w");
  ASSERT_NE(out, nullptr);
  fputs("written", out);
  ASSERT_EQ(fclose(out), 0);
  FILE* in = fopen64(path, "r");
  ASSERT_NE(in, nullptr);
  char read[16] = {};
  ASSERT_NE(fgets(read, sizeof read, in), nullptr);
  fclose(in);
  unlink(path);
  EXPECT_STREQ(read, "written");
  EXPECT_EQ(fopen64("/nonexistent/zeran", "r"), nullptr);
}

// OpenSSL's asynchronous jobs test getcontext and refuse to start a job when
// it fails; nothing may pretend to switch contexts.
TEST(GlibcCompat, ContextSwitchingReportsItIsMissing) {
  ucontext_t context;
  errno = 0;
  EXPECT_EQ(getcontext(&context), -1);
  EXPECT_EQ(errno, ENOSYS);
  errno = 0;
  EXPECT_EQ(setcontext(&context), -1);
  EXPECT_EQ(errno, ENOSYS);
}

TEST(GlibcCompatDeathTest, OverflowsStopTheProgram) {
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"memcpy past the buffer",
       [] {
         char buffer[4];
         __memcpy_chk(buffer, "abcde", opaque(5), opaque(sizeof buffer));
       }},
      {"memset past the buffer",
       [] {
         char buffer[4];
         __memset_chk(buffer, 0, opaque(5), opaque(sizeof buffer));
       }},
      {"sprintf one byte too long",
       [] {
         char buffer[6];
         __sprintf_chk(buffer, 1, opaque(sizeof buffer), "%s %d", "abc", 42);
       }},
      {"sprintf into no room",
       [] {
         char buffer[1];
         __sprintf_chk(buffer, 1, opaque(0), "%s", "");
       }},
      {"negative descriptor", [] { __fdelt_chk(static_cast<long>(opaque(0)) - 1); }},
      {"descriptor past the set", [] { __fdelt_chk(static_cast<long>(opaque(FD_SETSIZE))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.call(), testing::KilledBySignal(SIGABRT), "");
  }
}

}  // namespace
