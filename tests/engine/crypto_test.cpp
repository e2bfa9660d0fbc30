/*
 * Checks the engine's hashing, key derivation, MAC, authenticated encryption and comparison
 * functions against fixed expected outputs, plus their failure paths. Inputs are written as text
 * or hex, decoded with fromHex or asBytes, passed to the function, and the result is hex-encoded
 * with toHex and compared as a string. The table-driven tests wrap each row in SCOPED_TRACE with
 * its expected value, so a failure names the row. Failure paths covered are the HKDF output cap,
 * GCM rejecting altered or too-short input, and the comparison rejecting unequal lengths.
 */
#include "engine/crypto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace zeran {
namespace {

using test::fromHex;
using test::toHex;

// Both inputs are hashed as bytes; the expected strings are lowercase, so equality also requires
// toHex to emit lowercase hex.
TEST(Sha256, KnownAnswers) {
  EXPECT_EQ(toHex(sha256(asBytes(""))),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(toHex(sha256(asBytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// RFC 5869, test cases 1 to 3 (SHA-256).
TEST(HkdfSha256, Rfc5869) {
  // Every field but length is hex and goes through fromHex; an empty hex string, as in the third
  // case, gives an empty salt and info.
  struct Case {
    const char* ikm;
    const char* salt;
    const char* info;
    std::size_t length;
    const char* okm;
  };
  const Case cases[] = {
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c",
       "f0f1f2f3f4f5f6f7f8f9", 42,
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b"
       "2c2d2e2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
       "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b"
       "8c8d8e8f909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
       "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadb"
       "dcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
       82,
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e"
       "590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "", 42,
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.okm);
    auto ikm = fromHex(c.ikm);
    auto salt = fromHex(c.salt);
    auto info = fromHex(c.info);
    // The size of the output buffer is the only way the requested length reaches hkdfSha256: 42
    // bytes in the first and third cases, 82 in the second.
    std::vector<std::uint8_t> out(c.length);
    // The info argument is a string_view, so the decoded bytes are viewed as chars without
    // copying; bytes such as 0xf0 pass through unchanged.
    auto err = hkdfSha256(
        ikm, salt, std::string_view(reinterpret_cast<const char*>(info.data()), info.size()), out);
    // A null error means success; the streamed message is only built when the assertion fails, so
    // err is never dereferenced when empty.
    ASSERT_FALSE(err) << err->message();
    EXPECT_EQ(toHex(out), c.okm);
  }
}

// HKDF-SHA256 produces 32-byte blocks and can produce at most 255 of them, so 255 × 32 = 8160
// bytes must succeed and 8161 must fail with exactly this message; an empty salt is passed as {}.
TEST(HkdfSha256, DeliversAtMost255Blocks) {
  std::vector<std::uint8_t> ikm(32, 7);
  std::vector<std::uint8_t> most(8160);
  EXPECT_FALSE(hkdfSha256(ikm, {}, "x", most));
  std::vector<std::uint8_t> tooMany(8161);
  auto err = hkdfSha256(ikm, {}, "x", tooMany);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "hkdf: entropy limit reached");
}

TEST(Pbkdf2HmacSha512, PublishedVectors) {
  struct Case {
    const char* password;
    const char* salt;
    unsigned iterations;
    const char* want;
  };
  const Case cases[] = {
      {"password", "salt", 1,
       "867f70cf1ade02cff3752599a3a53dc4af34c7a669815ae5d513554e1c8cf252c02d470a285a0501bad999bfe9"
       "43c08f050235d7d68b1da55e63f73b60a57fce"},
      {"password", "salt", 2,
       "e1d9c16aa681708a45f5c7c4e215ceb66e011a2e9f0040713f18aefdb866d53cf76cab2868a39b9f7840edce4f"
       "ef5a82be67335c77a6068e04112754f27ccf4e"},
      // BIP39: mnemonic to seed, passphrase "TREZOR".
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "about",
       "mnemonicTREZOR", 2048,
       "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f"
       "2cf141630c7a3c4ab7c81b2f001698e7463b04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    std::vector<std::uint8_t> out(64);
    // Only the 64 output bytes are checked, since the call's result is not inspected here; the
    // salt in the last case is "mnemonic" followed by the passphrase.
    pbkdf2HmacSha512(asBytes(c.password), asBytes(c.salt), c.iterations, out);
    EXPECT_EQ(toHex(out), c.want);
  }
}

// RFC 4231, HMAC-SHA-256 results of test cases 1 to 7 (case 5 compares the
// first 128 bits only, as the RFC does).
TEST(HmacSha256, Rfc4231) {
  // Expands one byte's hex n times: repeat("0b", 20) gives 40 hex digits, which fromHex turns into
  // 20 bytes.
  const auto repeat = [](std::string_view hexByte, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += hexByte;
    return out;
  };
  // Text inputs are turned into hex so that every key and data field goes through the same fromHex
  // path.
  const auto hexOf = [](std::string_view text) { return toHex(asBytes(text)); };
  struct Case {
    std::string key;   // hex
    std::string data;  // hex
    const char* mac;
  };
  const Case cases[] = {
      {repeat("0b", 20), hexOf("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {hexOf("Jefe"), hexOf("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {repeat("aa", 20), repeat("dd", 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"0102030405060708090a0b0c0d0e0f10111213141516171819", repeat("cd", 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {repeat("0c", 20), hexOf("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
      {repeat("aa", 131), hexOf("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {repeat("aa", 131),
       hexOf("This is a test using a larger than block-size key and a larger than block-size "
             "data. The key needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mac);
    const std::string mac = toHex(hmacSha256(fromHex(c.key), fromHex(c.data)));
    // Only as many hex digits as the expected string holds are compared: 32 (128 bits) for the
    // truncated case, all 64 for the rest.
    EXPECT_EQ(mac.substr(0, std::string_view(c.mac).size()), c.mac);
  }
}

// The AES-256 cases of the published GCM test vectors (McGrew and Viega,
// test cases 13 to 15).
TEST(Aes256Gcm, PublishedVectors) {
  struct Case {
    const char* key;
    const char* iv;
    const char* plain;
    const char* sealed;  // ciphertext then tag
  };
  const Case cases[] = {
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "000000000000000000000000", "", "530f8afbc74536b9a963b4f1c4cb738b"},
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "000000000000000000000000", "00000000000000000000000000000000",
       "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
      {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
       "cafebabefacedbaddecaf888",
       "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a"
       "6b525b16aedf5aa0de657ba637b391aafd255",
       "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10568"
       "28838c5f61e6393ba7a0abcc9f662898015ad"
       "b094dac5d93471bdec1a502270e3cc6c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    const auto key = fromHex(c.key);
    const auto iv = fromHex(c.iv);
    const auto plain = fromHex(c.plain);
    // The buffer holds the ciphertext followed by the tag; with empty plaintext, as in the first
    // case, it is the 16-byte tag alone.
    std::vector<std::uint8_t> sealed(plain.size() + kAesGcmTagBytes);
    // Sealing reports success as an empty error, while opening reports it as true, so the two
    // assertions have opposite senses.
    ASSERT_FALSE(aes256GcmSeal(key, iv, plain, sealed));
    EXPECT_EQ(toHex(sealed), c.sealed);
    std::vector<std::uint8_t> opened(plain.size());
    EXPECT_TRUE(aes256GcmOpen(key, iv, sealed, opened));
    EXPECT_EQ(opened, plain);
    // Any changed bit fails the tag, and the output holds nothing.
    sealed[sealed.size() / 2] ^= 0x01;
    // Prefilling with 0xAA lets the next check tell a zeroed output from one that was left
    // untouched.
    std::fill(opened.begin(), opened.end(), 0xAA);
    EXPECT_FALSE(aes256GcmOpen(key, iv, sealed, opened));
    EXPECT_EQ(opened, std::vector<std::uint8_t>(plain.size(), 0));
  }
  // Fifteen bytes cannot even hold a tag, so opening must fail before any decryption; the output
  // is empty.
  std::vector<std::uint8_t> tooShort(15);
  std::vector<std::uint8_t> none;
  EXPECT_FALSE(aes256GcmOpen(fromHex(cases[0].key), fromHex(cases[0].iv), tooShort, none));
}

// Covers equal bytes, a difference in the last byte, unequal lengths, and two empty inputs, which
// compare equal.
TEST(ConstantTimeEquals, LengthAndBytes) {
  EXPECT_TRUE(constantTimeEquals(asBytes("abc"), asBytes("abc")));
  EXPECT_FALSE(constantTimeEquals(asBytes("abc"), asBytes("abd")));
  EXPECT_FALSE(constantTimeEquals(asBytes("abc"), asBytes("abcd")));
  EXPECT_TRUE(constantTimeEquals(asBytes(""), asBytes("")));
}

}  // namespace
}  // namespace zeran
