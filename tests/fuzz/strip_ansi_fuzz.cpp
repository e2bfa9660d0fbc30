// stripANSI: with colour off, nothing that reaches the output may start an
// escape sequence; what it lets through is valid UTF-8 (invalid bytes become
// U+FFFD) and passes a second time unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/output.hpp"
#include "engine/unicode.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string out = zeran::stripANSI(text);
  FUZZ_CHECK(out.find('\x1b') == std::string::npos);
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t length = 0;
    const char32_t c = zeran::decodeUtf8(out, pos, length);
    FUZZ_CHECK(c != 0xFFFD || out.compare(pos, 3, "\xEF\xBF\xBD") == 0);
    pos += length;
  }
  FUZZ_CHECK(zeran::stripANSI(out) == out);
  return 0;
}
