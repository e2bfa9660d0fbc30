// OpenSSL's heap routed through the wiping allocator, as the program routes
// it first thing in main; here before main, so that every test of this
// program runs its crypto over it, the known answers included.
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <cstring>
#include <string>

#include "engine/crypto.hpp"
#include "test_support.hpp"

namespace zeran {
namespace {

const bool installedBeforeMain = installWipingOpenSslAllocator();

TEST(WipingOpenSslAllocator, TakenBeforeOpenSslAllocates) {
  EXPECT_TRUE(installedBeforeMain);
  // Asking again once OpenSSL has allocated finds it in place.
  EXPECT_EQ(test::toHex(sha256(asBytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(installWipingOpenSslAllocator());
}

// Growing and shrinking through a fresh block keep what the block held.
TEST(WipingOpenSslAllocator, ReallocKeepsTheContents) {
  const std::string text = "0123456789abcdef0123456789abcdef0123456789";
  auto* block = static_cast<char*>(OPENSSL_malloc(text.size()));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, text.data(), text.size());
  block = static_cast<char*>(OPENSSL_realloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block, text.size()), text);
  block = static_cast<char*>(OPENSSL_realloc(block, 10));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block, 10), text.substr(0, 10));
  OPENSSL_clear_free(block, 10);
  // As OpenSSL's own functions: a size of 0 gives no block and frees one.
  EXPECT_EQ(OPENSSL_malloc(0), nullptr);
  EXPECT_EQ(OPENSSL_realloc(OPENSSL_malloc(8), 0), nullptr);
  block = static_cast<char*>(OPENSSL_realloc(nullptr, 8));
  EXPECT_NE(block, nullptr);
  OPENSSL_free(block);
}

}  // namespace
}  // namespace zeran
