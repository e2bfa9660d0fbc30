#pragma once
// Lower-case hexadecimal, two digits a byte: digests in the self-test, the
// \xNN and \u00NN escapes of quoted and JSON text, the access token.
#include <cstdint>
#include <span>
#include <string>

namespace zeran {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// Appends the two digits of one byte to anything with push_back(char).
template <class Out>
void appendHexByte(Out& out, std::uint8_t byte) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

inline std::string toHex(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) appendHexByte(out, byte);
  return out;
}

}  // namespace zeran
