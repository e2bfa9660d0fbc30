/*
 * Wraps OpenSSL for SHA-256, HMAC-SHA256, HKDF-SHA256, AES-256-GCM, PBKDF2-HMAC-SHA512, random
 * bytes and constant-time comparison, and supplies an allocator that wipes every block it frees.
 * The allocator prefixes each block with its size so free and realloc can wipe it whole. Seal and
 * open share gcmContext; failures become MaybeError text through opensslError, except that open
 * returns false and PBKDF2 throws bad_alloc. OpenSSL accepts new memory functions only before it
 * has allocated anything, so installWipingOpenSslAllocator must run early.
 */
#include "engine/crypto.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/secret.hpp"

namespace zeran {

namespace {

// Each block OpenSSL gets carries its size in a header in front, for the
// wipe at release; the header keeps the C library's alignment.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

// The header is alignof(std::max_align_t) bytes, so the pointer handed out keeps malloc's
// alignment and the size is stored at the true start.
unsigned char* blockStart(void* block) { return static_cast<unsigned char*>(block) - kBlockHeader; }

std::size_t blockSize(void* block) {
  std::size_t size = 0;
  // memcpy reads the stored size without relying on the header's alignment or type.
  std::memcpy(&size, blockStart(block), sizeof size);
  return size;
}

// As OpenSSL's own: no block for a size of 0.
void* wipingMalloc(std::size_t size, const char* /*file*/, int /*line*/) {
  // The second test keeps kBlockHeader + size from wrapping past SIZE_MAX.
  if (size == 0 || size > SIZE_MAX - kBlockHeader) return nullptr;
  auto* start = static_cast<unsigned char*>(std::malloc(kBlockHeader + size));
  if (start == nullptr) return nullptr;
  std::memcpy(start, &size, sizeof size);
  return start + kBlockHeader;
}

void wipingFree(void* block, const char* /*file*/, int /*line*/) {
  if (block == nullptr) return;
  unsigned char* start = blockStart(block);
  // Wipes the header and the full payload, using the size read from the header before the block is
  // freed.
  wipeMemory(start, kBlockHeader + blockSize(block));
  std::free(start);
}

// Always a new block, so that the old one is wiped whole, never shrunk or
// moved by the C library with its bytes left behind.
void* wipingRealloc(void* block, std::size_t size, const char* file, int line) {
  if (block == nullptr) return wipingMalloc(size, file, line);
  if (size == 0) {
    wipingFree(block, file, line);
    return nullptr;
  }
  void* moved = wipingMalloc(size, file, line);
  // On failure the old block is left untouched, as realloc leaves it.
  if (moved == nullptr) return nullptr;
  // Copies the smaller of the two sizes: growing copies all old bytes, shrinking keeps the first
  // size bytes.
  std::memcpy(moved, block, std::min(size, blockSize(block)));
  wipingFree(block, file, line);
  return moved;
}
std::string opensslError(std::string_view what) {
  // Takes the oldest queued OpenSSL error; with an empty queue the message stays "unknown error".
  unsigned long code = ERR_get_error();
  char buf[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, buf, sizeof buf);
  return std::string(what) + ": " + buf;
}
}  // namespace

bool installWipingOpenSslAllocator() noexcept {
  // CRYPTO_set_mem_functions returns 1 only while OpenSSL has not yet allocated.
  if (CRYPTO_set_mem_functions(wipingMalloc, wipingRealloc, wipingFree) == 1) return true;
  CRYPTO_malloc_fn mallocFn = nullptr;
  CRYPTO_realloc_fn reallocFn = nullptr;
  CRYPTO_free_fn freeFn = nullptr;
  CRYPTO_get_mem_functions(&mallocFn, &reallocFn, &freeFn);
  // A later call still reports true when these same functions are already in place, for instance
  // from an earlier install.
  return mallocFn == wipingMalloc && reallocFn == wipingRealloc && freeFn == wipingFree;
}

Sha256Digest sha256(std::span<const std::uint8_t> data) {
  Sha256Digest digest{};
  SHA256(data.data(), data.size(), digest.data());
  return digest;
}

Sha256Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Sha256Digest mac{};
  unsigned int len = 0;
  // An empty key still gets a non-null pointer, with length 0.
  static const std::uint8_t kEmpty = 0;
  HMAC(EVP_sha256(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()), data.data(),
       data.size(), mac.data(), &len);
  return mac;
}

MaybeError hkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                      std::string_view info, std::span<std::uint8_t> out) {
  // The size is checked before anything is fetched, so an oversized request fails without calling
  // OpenSSL.
  if (out.size() > kHkdfSha256MaxOutput) return Error("hkdf: entropy limit reached");
  // An empty output succeeds without touching OpenSSL.
  if (out.empty()) return std::nullopt;
  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr),
                                                        EVP_KDF_free);
  if (!kdf) return Error(opensslError("hkdf"));
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()),
                                                                EVP_KDF_CTX_free);
  if (!ctx) return Error(opensslError("hkdf"));
  // OpenSSL's parameters take non-const pointers but only read through them.
  static std::uint8_t kNoKey = 0;
  // Room for digest, key, an optional salt, info and the end marker.
  OSSL_PARAM params[5];
  int n = 0;
  params[n++] =
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0);
  params[n++] = OSSL_PARAM_construct_octet_string(
      OSSL_KDF_PARAM_KEY, ikm.empty() ? &kNoKey : const_cast<std::uint8_t*>(ikm.data()),
      ikm.size());
  // Without a salt parameter, HKDF uses a salt of hash-length zeros as RFC 5869 defines.
  if (!salt.empty()) {
    params[n++] = OSSL_PARAM_construct_octet_string(
        OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()), salt.size());
  }
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO,
                                                  const_cast<char*>(info.data()), info.size());
  params[n] = OSSL_PARAM_construct_end();
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) {
    return Error(opensslError("hkdf"));
  }
  return std::nullopt;
}

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A context set up for AES-256-GCM with `key` and `iv`, to encrypt or not.
CipherContext gcmContext(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         bool encrypt) {
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // A wrong key or IV length also yields a null context; no OpenSSL error is queued then, so
  // callers report "unknown error".
  if (!ctx || key.size() != kAesGcmKeyBytes || iv.size() != kAesGcmIvBytes ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv.data(),
                        encrypt ? 1 : 0) != 1) {
    ctx.reset();
  }
  return ctx;
}

}  // namespace

MaybeError aes256GcmSeal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> out) {
  // Output layout: the ciphertext in the first plaintext.size() bytes, then the tag.
  if (out.size() != plaintext.size() + kAesGcmTagBytes) return Error("aes-gcm: wrong output size");
  CipherContext ctx = gcmContext(key, iv, true);
  if (!ctx) return Error(opensslError("aes-gcm"));
  int written = 0;
  int finalBytes = 0;
  static const std::uint8_t kNothing = 0;
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &written,
                        plaintext.empty() ? &kNothing : plaintext.data(),
                        static_cast<int>(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &finalBytes) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagBytes),
                          out.data() + plaintext.size()) != 1) {
    // Clears any partial ciphertext so a failed seal leaves nothing in out.
    OPENSSL_cleanse(out.data(), out.size());
    return Error(opensslError("aes-gcm"));
  }
  return std::nullopt;
}

bool aes256GcmOpen(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                   std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out) {
  // sealed is ciphertext followed by the tag; out must hold exactly the ciphertext length.
  if (sealed.size() < kAesGcmTagBytes || out.size() != sealed.size() - kAesGcmTagBytes) {
    return false;
  }
  CipherContext ctx = gcmContext(key, iv, false);
  if (!ctx) return false;
  const std::size_t length = out.size();
  // The tag goes in before the last step; OpenSSL's control call takes a
  // non-const pointer but only reads through it.
  std::uint8_t tag[kAesGcmTagBytes];
  std::copy_n(sealed.data() + length, kAesGcmTagBytes, tag);
  int written = 0;
  int finalBytes = 0;
  static const std::uint8_t kNothing = 0;
  std::uint8_t scratch = 0;
  // The update decrypts before the tag is known; only EVP_DecryptFinal_ex checks the tag set in
  // between. An empty message uses the one-byte scratch and kNothing, so no null pointers reach
  // OpenSSL.
  const bool ok =
      EVP_DecryptUpdate(ctx.get(), length == 0 ? &scratch : out.data(), &written,
                        length == 0 ? &kNothing : sealed.data(), static_cast<int>(length)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagBytes),
                          tag) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), (length == 0 ? &scratch : out.data()) + written,
                          &finalBytes) == 1;
  // On a tag mismatch, the plaintext already written by the update is cleared, so unauthenticated
  // bytes never reach the caller.
  if (!ok && !out.empty()) OPENSSL_cleanse(out.data(), out.size());
  return ok;
}

void pbkdf2HmacSha512(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      unsigned iterations, std::span<std::uint8_t> out) {
  static const char kEmpty = 0;
  const char* pass = password.empty() ? &kEmpty : reinterpret_cast<const char*>(password.data());
  if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha512(),
                        static_cast<int>(out.size()), out.data()) != 1) {
    // Fails only when OpenSSL cannot allocate its context.
    throw std::bad_alloc();
  }
}

MaybeError randomBytes(std::span<std::uint8_t> out) {
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
    return Error(opensslError("random source"));
  }
  return std::nullopt;
}

bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Differing lengths return at once; only the contents are compared in constant time.
  if (a.size() != b.size()) return false;
  // Two empty spans are equal without calling CRYPTO_memcmp.
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zeran
