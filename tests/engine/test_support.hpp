#pragma once
// Helpers shared by the engine tests: the vector files, and hex conversion
// (tests/support/hex.hpp).
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/hex.hpp"

namespace zeran::test {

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
