#include "terminal/input.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "console/output.hpp"
#include "console/text_layout.hpp"
#include "engine/unicode.hpp"
#include "terminal/terminal_state.hpp"

namespace zeran {

namespace {

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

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
      pollfd fd{fd_, POLLIN, 0};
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

  // Drops what is buffered and a pending end of input: keys pressed before
  // the moment that asks for them.
  void drop() {
    std::lock_guard lock(mutex_);
    wipeMemory(buffer_.data(), buffer_.size());
    begin_ = end_ = 0;
    pendingEnd_ = false;
  }

  // For the interrupt handler, which cannot wait for a lock that a blocked
  // read holds: every byte of the buffer overwritten in place. The buffer is
  // never freed or moved, so this cannot write anywhere else; each byte is
  // stored atomically, so a reader sees it either as it was or as zero, and
  // the process ends right after.
  void wipeNow() noexcept {
    char* bytes = buffer_.data();
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      __atomic_store_n(&bytes[i], '\0', __ATOMIC_RELAXED);
    }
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
      ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      end_ += static_cast<std::size_t>(n);
      return true;
    }
  }

  int fd_;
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
LineReader& stdinReader() {
  static auto* reader = new LineReader(STDIN_FILENO);
  return *reader;
}

// The display's keys: standard input's reader when the keyboard is standard
// input (so that piped lines keep their order), the controlling terminal's
// own otherwise.
LineReader& keyboardReader() {
  if (keyboardFd() == STDIN_FILENO) return stdinReader();
  static auto* reader = new LineReader(keyboardFd());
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
  return nfkdOrAsIs(trimUnicodeSpace(raw.view()));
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
  SecretText answer = nfkdOrAsIs(raw.view());
  restoreTerminalState();
  return answer;
}

bool waitForKeyLine(std::chrono::steady_clock::time_point deadline) {
  return keyboardReader().waitForLine(deadline);
}

std::optional<SecretText> takeKeyLine() {
  SecretText line;
  if (!keyboardReader().readLine(line)) return std::nullopt;
  return line;
}

void dropTypedKeys() {
  if (!keyboardIsTerminal()) return;
  discardTypedKeys();
  keyboardReader().drop();
}

void letKeysSettle() {
  if (!keyboardIsTerminal()) return;
  const auto settled = std::chrono::steady_clock::now() + kKeySettle;
  dropTypedKeys();
  while (std::chrono::steady_clock::now() < settled) {
    if (!waitForKeyLine(settled)) break;
    // A line, or the end of input (Ctrl+D), typed too soon: dropped. A
    // terminal that hung up reports its end at once: sleep out the rest.
    if (!takeKeyLine()) std::this_thread::sleep_until(settled);
  }
  dropTypedKeys();
}

void waitForAcknowledgement() {
  while (!waitForKeyLine(std::chrono::steady_clock::now() + std::chrono::minutes(10))) {
  }
  (void)takeKeyLine();
}

void wipeBufferedInput() {
  stdinReader().wipe();
  keyboardReader().wipe();
}

void wipeBufferedInputNow() noexcept {
  stdinReader().wipeNow();
  if (keyboardFd() != STDIN_FILENO) keyboardReader().wipeNow();
}

}  // namespace zeran
