#pragma once
// Helpers shared by the engine tests: hex conversion and the vector files.
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zeran::test {

inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

template <class Bytes>
std::string toHex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    auto v = static_cast<std::uint8_t>(b);
    out.push_back(digits[v >> 4]);
    out.push_back(digits[v & 15]);
  }
  return out;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline nlohmann::json loadVectors(const std::string& name) {
  return nlohmann::json::parse(readFile(std::string(ZERAN_TEST_VECTORS_DIR) + "/" + name));
}

inline std::vector<std::string_view> splitWords(std::string_view phrase) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < phrase.size()) {
    std::size_t end = phrase.find(' ', pos);
    if (end == std::string_view::npos) end = phrase.size();
    words.push_back(phrase.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

}  // namespace zeran::test
