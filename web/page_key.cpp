#include "web/page_key.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/crypto.hpp"
#include "engine/hex.hpp"
#include "web/reply_headers.hpp"

namespace zeran {
namespace {

constexpr std::size_t kPageKeyBytes = 32;
constexpr std::size_t kNonceHexChars = 64;

SecretBytes& storedKey() {
  static SecretBytes key;
  return key;
}

// Into any text with push_back(char), the wiping one included.
template <class Text>
void appendHex(Text& out, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) appendHexByte(out, byte);
}

// The page always sends lower-case hex of 32 random bytes; anything else is
// not a nonce of the page.
std::optional<std::string_view> pageNonce(const HttpRequest& request) {
  auto nonce = request.header(kPageNonceHeader);
  if (!nonce || nonce->size() != kNonceHexChars) return std::nullopt;
  for (char c : *nonce) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return nonce;
}

// HMAC-SHA256(key, nonce || body) in hex. The nonce has a fixed length, so the
// joined text cannot be split another way.
std::string pageMac(std::string_view nonce, std::span<const char> body) {
  SecretText message;
  message.reserve(nonce.size() + body.size());
  message.append(nonce);
  message.append(std::string_view(body.data(), body.size()));
  std::string hex;
  appendHex(hex, hmacSha256(storedKey().span(), message.bytes()));
  return hex;
}

}  // namespace

MaybeError generatePageKey() {
  SecretBytes key(kPageKeyBytes);
  if (auto err = randomBytes(key.span())) return err;
  storedKey() = std::move(key);
  return std::nullopt;
}

SecretText pageKeyHex() {
  SecretText hex;
  hex.reserve(storedKey().size() * 2);
  appendHex(hex, storedKey().span());
  return hex;
}

void signForPage(const HttpRequest& request, HttpReply& reply) {
  if (auto nonce = pageNonce(request)) {
    reply.set(kPageMacHeader, pageMac(*nonce, reply.body.span()));
  }
}

HttpReply handlePageProof(const HttpRequest& request) {
  if (request.method != "POST") return methodNotAllowed("POST");
  auto nonce = pageNonce(request);
  if (!nonce) return plainTextError(400, "Invalid request");
  HttpReply reply = plainTextReply(200, SecretText());
  reply.set(kPageMacHeader, pageMac(*nonce, {}));
  return reply;
}

}  // namespace zeran
