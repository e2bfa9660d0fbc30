// A free() and realloc() put in front of the C library's (LD_PRELOAD) that
// look into every heap block before it is given back, searching it for
// marker secrets: a block that still holds one when the program lets go of it
// is a copy nobody wiped, which the heap hands to the next allocation and a
// later reader of the process's memory finds. glibc only (__libc_free and
// __libc_realloc are its exported entry points, malloc_usable_size its
// measure of a block).
//
//   ZERAN_PROBE_MARKERS  label=hex pairs separated by commas: the secrets to
//                        look for, as bytes
//   ZERAN_PROBE_REPORT   the file that receives one line on start-up
//                        ("probe: watching N markers in PID") and, for each
//                        block freed with a marker in it, "PID freed: LABEL
//                        in a block of N bytes", the stack that freed it and
//                        an empty line
//
// Nothing here may allocate on the way through free(): the markers live in
// static storage, the report is written with write(2), and the stack is
// printed with backtrace_symbols_fd, whose one allocation (loading the
// unwinder) is made at start-up, with the scan switched off for the thread.
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" void __libc_free(void* block) noexcept;
extern "C" void* __libc_realloc(void* block, std::size_t size) noexcept;

namespace {

constexpr std::size_t kMaxMarkers = 16;
constexpr std::size_t kMaxMarkerBytes = 512;

struct Marker {
  char label[32];
  unsigned char bytes[kMaxMarkerBytes];
  std::size_t size;
};

Marker markers[kMaxMarkers];
std::size_t markerCount = 0;
int reportFd = -1;
// Set while the probe itself runs on this thread (the unwinder allocates and
// frees), so that its own frees pass through unexamined.
__attribute__((tls_model("initial-exec"))) thread_local bool inProbe = false;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "label=hex,label=hex"; a malformed pair ends the list.
void parseMarkers(const char* text) {
  while (*text != '\0' && markerCount < kMaxMarkers) {
    Marker& m = markers[markerCount];
    std::size_t n = 0;
    while (*text != '\0' && *text != '=' && n + 1 < sizeof m.label) m.label[n++] = *text++;
    m.label[n] = '\0';
    if (*text++ != '=') return;
    m.size = 0;
    while (hexValue(text[0]) >= 0 && hexValue(text[1]) >= 0 && m.size < kMaxMarkerBytes) {
      m.bytes[m.size++] = static_cast<unsigned char>(hexValue(text[0]) * 16 + hexValue(text[1]));
      text += 2;
    }
    if (m.size > 0) ++markerCount;
    if (*text == ',')
      ++text;
    else if (*text != '\0')
      return;
  }
}

void say(const char* text) {
  if (reportFd >= 0 && ::write(reportFd, text, ::strlen(text)) < 0) return;
}

void report(const Marker& m, std::size_t blockSize) {
  char line[128];
  std::snprintf(line, sizeof line, "%d freed: %s in a block of %zu bytes\n", ::getpid(), m.label,
                blockSize);
  say(line);
  void* frames[32];
  const int depth = ::backtrace(frames, 32);
  if (reportFd >= 0) ::backtrace_symbols_fd(frames, depth, reportFd);
  say("\n");
}

void examine(void* block) {
  if (block == nullptr || markerCount == 0 || inProbe) return;
  inProbe = true;
  const std::size_t size = ::malloc_usable_size(block);
  for (std::size_t i = 0; i < markerCount; ++i) {
    if (::memmem(block, size, markers[i].bytes, markers[i].size) != nullptr) {
      report(markers[i], size);
    }
  }
  inProbe = false;
}

__attribute__((constructor)) void startProbe() {
  inProbe = true;
  if (const char* path = std::getenv("ZERAN_PROBE_REPORT")) {
    reportFd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  if (const char* text = std::getenv("ZERAN_PROBE_MARKERS")) parseMarkers(text);
  // The first backtrace loads the unwinder, which allocates: do it now.
  void* frame[1];
  ::backtrace(frame, 1);
  char line[64];
  std::snprintf(line, sizeof line, "probe: watching %zu markers in %d\n", markerCount, ::getpid());
  say(line);
  inProbe = false;
}

}  // namespace

extern "C" void free(void* block) noexcept {
  examine(block);
  __libc_free(block);
}

// A block realloc moves is freed inside the C library, past free(): look
// before, and report only when it did move.
extern "C" void* realloc(void* block, std::size_t size) noexcept {
  if (block == nullptr || markerCount == 0 || inProbe) return __libc_realloc(block, size);
  inProbe = true;
  const std::size_t oldSize = ::malloc_usable_size(block);
  const Marker* held = nullptr;
  for (std::size_t i = 0; i < markerCount && held == nullptr; ++i) {
    if (::memmem(block, oldSize, markers[i].bytes, markers[i].size) != nullptr) {
      held = &markers[i];
    }
  }
  inProbe = false;
  void* moved = __libc_realloc(block, size);
  if (held != nullptr && ((moved != nullptr && moved != block) || size == 0)) {
    inProbe = true;
    report(*held, oldSize);
    inProbe = false;
  }
  return moved;
}
