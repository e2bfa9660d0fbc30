#pragma once
// Helpers shared by the engine tests: hex conversion and the vector files.
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hex.hpp"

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
  std::string out;
  for (auto b : bytes) appendHexByte(out, static_cast<std::uint8_t>(b));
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

}  // namespace zeran::test
