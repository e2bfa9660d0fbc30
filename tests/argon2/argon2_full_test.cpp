// Full-size derivations (8 passes over 256 MiB, 4 lanes): the production
// parameters against the reference, and the Argon2id values recorded in the
// known answers, through the product's own entry point.
#include <argon2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/argon2/argon2id_core.hpp"
#include "engine/argon2id.hpp"
#include "engine/unicode.hpp"
#include "tests/support/hex.hpp"

namespace zeran {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::fromHex;
using test::toHex;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Argon2idFull, ProductionParametersMatchReference) {
  struct Input {
    std::string password;
    Bytes salt;
  };
  const Input inputs[] = {
      {"correct horse battery staple", Bytes(32, 0xa5)},
      {"Ünïcödé pässwörd",
       fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")},
  };
  for (const auto& input : inputs) {
    const Bytes password = bytesOf(input.password);
    Bytes expected(64);
    ASSERT_EQ(argon2id_hash_raw(kZeranArgon2.passes, kZeranArgon2.memoryKiB, kZeranArgon2.lanes,
                                password.data(), password.size(), input.salt.data(),
                                input.salt.size(), expected.data(), expected.size()),
              ARGON2_OK);
    Bytes tag(64);
    ASSERT_FALSE(argon2idHash(password, input.salt, kZeranArgon2, tag));
    EXPECT_EQ(toHex(tag), toHex(expected)) << input.password;
  }
}

// The vectors hold the salt and the 64-byte Argon2id output (key_hex, before
// any stretching) of every zeran derivation they detail. Under emulation,
// where one derivation takes minutes, ZERAN_ARGON2_KNOWN_ANSWERS=n checks the
// first n only.
TEST(Argon2idFull, KnownAnswersArgon2idStep) {
  int limit = 1 << 30;
  if (const char* text = std::getenv("ZERAN_ARGON2_KNOWN_ANSWERS")) limit = std::atoi(text);
  std::ifstream file(std::string(ZERAN_VECTORS_DIR) + "/known-answers.json");
  ASSERT_TRUE(file) << "known-answers.json not found in " << ZERAN_VECTORS_DIR;
  const auto vectors = nlohmann::json::parse(file);
  int checked = 0;
  for (const auto& c : vectors.at("cases")) {
    if (checked >= limit) break;
    if (c.at("fn") != "derive_zeran" || !c.contains("detail")) continue;
    const auto& args = c.at("args");
    if (args.value("r", 0) > 0) continue;  // key_hex is then the stretched key
    const Bytes salt = fromHex(c.at("detail").at("salt_hex").get<std::string>());
    Result<SecretText> password = nfkd(args.at("secret").get<std::string>());
    const Result<SecretText> passphrase = nfkd(args.value("passphrase", std::string()));
    ASSERT_TRUE(password && passphrase);
    password->append(passphrase->view());
    Bytes tag(64);
    ASSERT_FALSE(argon2idHash(password->bytes(), salt, kZeranArgon2, tag));
    EXPECT_EQ(toHex(tag), c.at("detail").at("key_hex").get<std::string>()) << args.dump();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace zeran
