#pragma once
// The process-wide derivation salt set for the length of a scope and put
// back at its end, however the scope is left (a failed ASSERT returns early).
#include <string>
#include <string_view>

#include "engine/settings.hpp"

namespace zeran::test {

class ScopedSalt {
 public:
  explicit ScopedSalt(std::string_view salt) : saved_(derivationSalt) { derivationSalt = salt; }
  ScopedSalt(const ScopedSalt&) = delete;
  ScopedSalt& operator=(const ScopedSalt&) = delete;
  ~ScopedSalt() { derivationSalt = saved_; }

 private:
  std::string saved_;
};

}  // namespace zeran::test
