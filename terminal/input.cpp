#include "terminal/input.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "engine/unicode.hpp"
#include "terminal/terminal_state.hpp"

namespace zeran {

namespace {

class StdinReader {
 public:
  // Appends the next line (without its "\n") to `out`. False when the input
  // ended before any byte of the line.
  bool readLine(SecretText& out) {
    std::lock_guard lock(mutex_);
    bool any = false;
    for (;;) {
      if (begin_ < end_) {
        const char* start = buffer_.data() + begin_;
        std::size_t available = end_ - begin_;
        const void* newline = std::memchr(start, '\n', available);
        std::size_t take = newline
                               ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                               : available;
        out.append(std::string_view(start, take));
        any = true;
        consume(newline ? take + 1 : take);
        if (newline) return true;
      }
      if (pendingEnd_) {
        pendingEnd_ = false;
        return any;
      }
      if (!fill()) return any;
    }
  }

  bool waitForLine(std::chrono::steady_clock::time_point deadline) {
    std::lock_guard lock(mutex_);
    for (;;) {
      if (pendingEnd_ || hasLine() || end_ == buffer_.size()) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      int ready = ::poll(&fd, 1, static_cast<int>(left.count()) + 1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) continue;  // rounding: re-check the deadline
      if (ready < 0 || !fill()) pendingEnd_ = true;
    }
  }

  void wipe() {
    // An input read abandoned in a blocked read holds the lock; it holds no
    // bytes either, so there is nothing to wipe then.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock) return;
    wipeMemory(buffer_.data(), buffer_.size());
    begin_ = end_ = 0;
  }

 private:
  bool hasLine() const {
    return begin_ < end_ && std::memchr(buffer_.data() + begin_, '\n', end_ - begin_) != nullptr;
  }

  void consume(std::size_t n) {
    wipeMemory(buffer_.data() + begin_, n);
    begin_ += n;
    if (begin_ == end_) begin_ = end_ = 0;
  }

  // One read into the free end of the buffer. False at the end of input or
  // on a read error.
  bool fill() {
    if (begin_ > 0) {  // move the unread bytes to the front
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      wipeMemory(buffer_.data() + end_, begin_);
      begin_ = 0;
    }
    if (end_ == buffer_.size()) return true;
    for (;;) {
      // Blocking under the lock is the design: one reader at a time, and the
      // wipe only tries the lock (see wipe()).
      // NOLINTNEXTLINE(clang-analyzer-unix.BlockInCriticalSection)
      ssize_t n = ::read(STDIN_FILENO, buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      end_ += static_cast<std::size_t>(n);
      return true;
    }
  }

  std::mutex mutex_;
  SecretBuffer<char> buffer_ = SecretBuffer<char>(4096);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // The end of input was seen while waiting; the next read reports it (a
  // terminal reports Ctrl+D once, a second read would block).
  bool pendingEnd_ = false;
};

// Never destroyed: a display that timed out may leave a read blocked in it
// while the process ends.
StdinReader& stdinReader() {
  static auto* reader = new StdinReader;
  return *reader;
}

}  // namespace

SecretText readLine() {
  std::size_t echoedColumns = 0;
  return readLine(echoedColumns);
}

SecretText readLine(std::size_t& echoedColumns) {
  SecretText raw;
  stdinReader().readLine(raw);
  echoedColumns = textColumns(raw.view());
  for (const char c : raw.view()) {
    if (c == '\t')
      echoedColumns += 8;
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      echoedColumns += 2;
  }
  return nfkd(trimUnicodeSpace(raw.view()));
}

SecretText readPassword() {
  if (!stdinIsTerminal()) {
    writeRaw("\n");
    return readLine();
  }
  SecretText raw;
  bool ok = false;
  {
    const QuietInput quiet;
    ok = stdinReader().readLine(raw);
  }
  writeRaw("\n");
  if (!ok) return SecretText();
  // Carriage returns are not part of the answer.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\r') raw[kept++] = raw[i];
  }
  raw.truncate(kept);
  SecretText answer = nfkd(raw.view());
  restoreTerminalState();
  return answer;
}

bool waitForInputLine(std::chrono::steady_clock::time_point deadline) {
  return stdinReader().waitForLine(deadline);
}

void discardInputLine() {
  SecretText dropped;
  stdinReader().readLine(dropped);
}

void wipeBufferedInput() { stdinReader().wipe(); }

}  // namespace zeran
