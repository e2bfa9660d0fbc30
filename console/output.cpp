#include "console/output.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "console/text_view.hpp"
#include "engine/secret.hpp"
#include "engine/unicode.hpp"

namespace zeran {

bool detectColorForbidden(const char* noColor) { return noColor != nullptr && noColor[0] != '\0'; }

bool detectScreenControl(bool stdoutIsTerminal, const char* term) {
  return stdoutIsTerminal && term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

bool detectColor(bool stdoutIsTerminal, const char* term, const char* noColor) {
  return detectScreenControl(stdoutIsTerminal, term) && !detectColorForbidden(noColor);
}

// Initialised during static initialisation, before main runs.
const bool colorForbidden = detectColorForbidden(std::getenv("NO_COLOR"));
const bool colorEnabled =
    detectColor(isatty(STDOUT_FILENO) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
const bool screenControlEnabled =
    detectScreenControl(isatty(STDOUT_FILENO) == 1, std::getenv("TERM"));
const bool altScreenSupported = screenControlEnabled;

namespace {

// Written by whichever thread fails first (the display's countdown and the
// interrupt handler write too).
std::atomic<int> firstWriteError{0};

// Held through each write, so that two threads' texts never interleave, and
// by the thread that ends the process from the moment it says so
// (holdOutputUntilExit).
std::mutex& outputMutex() {
  static std::mutex mutex;
  return mutex;
}
thread_local bool holdsOutputUntilExit = false;

void writeAll(int fd, std::string_view text) {
  std::unique_lock<std::mutex> lock;
  if (!holdsOutputUntilExit) lock = std::unique_lock(outputMutex());
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      int none = 0;
      if (error != EPIPE) firstWriteError.compare_exchange_strong(none, error);
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void writeRaw(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void writeErrorLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  writeAll(STDERR_FILENO, text);
}

void holdOutputUntilExit() {
  if (holdsOutputUntilExit) return;
  outputMutex().lock();  // never unlocked: the process ends under it
  holdsOutputUntilExit = true;
}

int outputError() { return firstWriteError.load(); }

std::size_t escapeLength(std::string_view text, std::size_t pos) {
  std::size_t end = pos + 1;
  const auto isAsciiLetter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  while (end < text.size() && !isAsciiLetter(text[end])) ++end;
  return std::min(end + 1, text.size()) - pos;
}

std::string stripANSI(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t skipTo = 0;  // the end of the escape sequence being dropped
  for (const CodePoint point : CodePoints(text)) {
    if (point.offset < skipTo) continue;
    if (point.value == U'\x1b') {
      skipTo = point.offset + escapeLength(text, point.offset);
    } else {
      appendUtf8(out, point.value);
    }
  }
  return out;
}

void writeString(std::string_view text) {
  if (colorEnabled) {
    writeRaw(text);
  } else {
    writeRaw(stripANSI(text));
  }
}

void writeControl(std::string_view sequence) {
  if (screenControlEnabled) writeRaw(sequence);
}

template <class Text>
void printColored(std::string_view text, std::string_view color) {
  if (colorEnabled) {
    Text line;
    line.reserve(color.size() + text.size() + colorReset.size());
    line.append(color);
    line.append(text);
    line.append(colorReset);
    writeRaw(textView(line));
  } else {
    writeRaw(text);
  }
}

template void printColored<std::string>(std::string_view, std::string_view);
template void printColored<SecretText>(std::string_view, std::string_view);

}  // namespace zeran
