// stripANSI: with colour off, nothing that reaches the output may start an
// escape sequence, and stripping never adds text.
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/output.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string out = zeran::stripANSI(text);
  FUZZ_CHECK(out.find('\x1b') == std::string::npos);
  FUZZ_CHECK(out.size() <= text.size());
  FUZZ_CHECK(zeran::stripANSI(out) == out);
  return 0;
}
