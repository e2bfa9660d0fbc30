#pragma once
// Hex text of bytes and bytes of hex text, for the known answers of the C++
// suites. Written apart from the product's own hex so that a fault there
// cannot hide behind the same fault here.
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zeran::test {

// Lower-case, two digits a byte, of any range of bytes (or chars).
template <class Bytes>
std::string toHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const auto b : bytes) {
    const auto byte = static_cast<std::uint8_t>(b);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

// Either case; throws on an odd length or a character that is no hex digit,
// so that a mistyped vector fails its test instead of shortening its input.
inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd length hex: " + std::string(hex));
  std::vector<std::uint8_t> out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    std::uint8_t byte = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
    if (error != std::errc() || end != hex.data() + i + 2) {
      throw std::invalid_argument("not hex: " + std::string(hex.substr(i, 2)));
    }
    out.push_back(byte);
  }
  return out;
}

}  // namespace zeran::test
