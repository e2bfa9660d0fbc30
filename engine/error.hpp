#pragma once
// Errors are values: a message in lower case without a final full stop, and
// the cause it wraps, kept reachable.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zeran {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  // "<step>: <cause's message>", keeping the cause reachable. `step` is the
  // prefix without the colon, e.g. wrap("salt derivation failed", err).
  static Error wrap(std::string_view step, Error cause);

  const std::string& message() const { return message_; }
  const Error* cause() const { return cause_.get(); }

  // The innermost error of the chain (this one when nothing is wrapped).
  const Error& root() const;

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;

// For operations that either succeed with nothing to say or fail.
using MaybeError = std::optional<Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}

// A system's own message (strerror, gai_strerror, an error_code's) as the
// cause after a colon: its first letter in lower case, as every message here
// begins. ASCII only, whatever the locale.
std::string lowerFirst(std::string text);

}  // namespace zeran
