#include "console/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/unicode.hpp"

namespace zeran {

bool detectColor(bool stdoutIsTerminal, const char* term) {
  return stdoutIsTerminal && term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// Initialised during static initialisation, before main runs.
const bool colorEnabled = detectColor(isatty(STDOUT_FILENO) == 1, std::getenv("TERM"));
const bool altScreenSupported = colorEnabled;

void writeRaw(std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // errors of writes to standard output are ignored
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::string stripANSI(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool escape = false;
  for (const CodePoint point : CodePoints(text)) {
    const char32_t cp = point.value;
    if (cp == U'\x1b') {
      escape = true;
    } else if (!escape) {
      appendUtf8(out, cp);
    } else if ((cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z')) {
      escape = false;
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

void printColored(std::string_view text, std::string_view color) {
  if (colorEnabled) {
    std::string line;
    line.reserve(color.size() + text.size() + colorReset.size());
    line.append(color).append(text).append(colorReset);
    writeRaw(line);
  } else {
    writeRaw(text);
  }
}

}  // namespace zeran
