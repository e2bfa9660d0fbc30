/*
 * Opens and seals the calls of a page. sealedCalls wraps a handler: it looks up the page key named
 * by the page id header, reads the hex nonce, derives a request key and a reply key bound to the
 * route path, and decrypts the body with the request key. The inner handler gets the decrypted
 * request. Its reply is turned into a JSON envelope and encrypted under the reply key with a fresh
 * IV. clientOf names the client a head counts against, from the token and the page id.
 */
#include "web/sealed_call.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/crypto.hpp"
#include "web/http_text.hpp"
#include "web/reply_headers.hpp"
#include "web/web_response.hpp"

namespace zeran {
namespace {

constexpr std::size_t kNonceBytes = 32;
using Nonce = std::array<std::uint8_t, kNonceBytes>;

// 64 lower-case hex characters, as the page sends them; anything else is no
// nonce of the page.
std::optional<Nonce> callNonce(const HttpRequest& request) {
  const auto text = request.header(kPageNonceHeader);
  // Only exactly 64 characters can be a nonce; a shorter, longer or missing header is refused
  // before any digit is read.
  if (!text || text->size() != kNonceBytes * 2) return std::nullopt;
  Nonce nonce{};
  for (std::size_t i = 0; i < kNonceBytes; ++i) {
    const char high = (*text)[2 * i];
    const char low = (*text)[2 * i + 1];
    // Upper-case digits are refused even though hexDigitValue might read them, so each nonce has a
    // single spelling.
    const auto lowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (!lowerHex(high) || !lowerHex(low)) return std::nullopt;
    // Each pair of digits makes one byte, high digit first: "a7" gives 0xa << 4 | 0x7 = 167.
    nonce[i] = static_cast<std::uint8_t>((hexDigitValue(high) << 4) | hexDigitValue(low));
  }
  return nonce;
}

// One direction's key of one call.
std::optional<SecretBytes> callKey(const SecretBytes& pageKey, const Nonce& nonce,
                                   std::string_view info, std::string_view path) {
  // The path is appended to the direction's info text, so a key derived for one route cannot open
  // or seal a call to another.
  std::string fullInfo(info);
  fullInfo.append(path);
  SecretBytes key(kAesGcmKeyBytes);
  // A non-empty result from the derivation means it failed, and no key is returned.
  if (hkdfSha256(pageKey.span(), nonce, fullInfo, key.span())) return std::nullopt;
  return key;
}

// IV || ciphertext || tag of `body` under `key`, or nothing when it is not.
std::optional<SecretText> openBody(const SecretBytes& key, const SecretText& body) {
  const auto bytes = body.bytes();
  // The body must hold at least an IV and a tag; a body of exactly that length opens to empty
  // plaintext.
  if (bytes.size() < kAesGcmIvBytes + kAesGcmTagBytes) return std::nullopt;
  SecretText plain(bytes.size() - kAesGcmIvBytes - kAesGcmTagBytes);
  const auto out = std::span(reinterpret_cast<std::uint8_t*>(plain.data()), plain.size());
  // The IV is the first bytes of the body, and ciphertext and tag follow it. A failed tag check
  // means the body was forged, altered or sealed under another key.
  if (!aes256GcmOpen(key.span(), bytes.first(kAesGcmIvBytes), bytes.subspan(kAesGcmIvBytes), out)) {
    return std::nullopt;
  }
  return plain;
}

// The reply's status, headers and body as the envelope the page opens.
SecretText envelopeOf(const HttpReply& reply) {
  SecretText out;
  // Only an estimate of the size: escapes in the body can make the envelope longer than this.
  out.reserve(64 + reply.body.size() * 2);
  out.append("{\"status\":");
  out.append(std::to_string(reply.status));
  out.append(",\"headers\":{");
  bool first = true;
  for (const auto& [name, value] : reply.headers) {
    if (!first) out.push_back(',');
    first = false;
    // Header names are lowered in ASCII only; other bytes pass unchanged.
    std::string lower(name);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    appendJsonString(out, lower);
    out.push_back(':');
    appendJsonString(out, value);
  }
  out.append("},\"body\":");
  appendJsonString(out, reply.body.view());
  out.append("}");
  return out;
}

HttpReply sealReply(const SecretBytes& key, const HttpReply& inner) {
  const SecretText envelope = envelopeOf(inner);
  HttpReply reply;
  addCommonHeaders(reply);
  reply.set("Content-Type", kSealedContentType);
  // The room for the sealed body is the IV, then as many bytes as the envelope, then the tag, all
  // of which the seal fills.
  SecretText body(kAesGcmIvBytes + envelope.size() + kAesGcmTagBytes);
  const auto out = std::span(reinterpret_cast<std::uint8_t*>(body.data()), body.size());
  // A fresh IV for every reply, so that a call sent twice (the same nonce,
  // hence the same key) never seals two envelopes under one IV.
  if (randomBytes(out.first(kAesGcmIvBytes)) ||
      aes256GcmSeal(key.span(), out.first(kAesGcmIvBytes), envelope.bytes(),
                    out.subspan(kAesGcmIvBytes))) {
    // A failed draw or seal gives a 500 in the clear and no partly sealed body.
    return webErrorReply(500, "Internal error");
  }
  reply.body = std::move(body);
  return reply;
}

}  // namespace

std::string clientOf(const HttpRequest& head, bool hasToken, PageKeys& keys) {
  if (!hasToken) return {};
  // A page id that is not live falls back to "token" and does not count as a page.
  if (const auto id = head.header(kPageIdHeader); id && keys.live(*id)) {
    return "page:" + std::string(*id);
  }
  return "token";
}

HttpHandler sealedCalls(std::string path, HttpHandler inner, PageKeys& keys) {
  // The keys are held by reference, so they must outlive every copy of the returned handler.
  return [path = std::move(path), inner = std::move(inner), &keys](const HttpRequest& request) {
    const auto id = request.header(kPageIdHeader);
    // Without a page id the call is passed through as it came, body still in the clear.
    if (!id) return inner(request);
    // The page is checked before the nonce, so an unknown page gets 401 even when its call is also
    // malformed.
    const std::optional<SecretBytes> pageKey = keys.use(*id);
    if (!pageKey) return webErrorReply(401, "Unauthorized");
    const auto nonce = callNonce(request);
    if (!nonce) return webErrorReply(400, "Invalid request");
    const auto requestKey = callKey(*pageKey, *nonce, kRequestKeyInfo, path);
    const auto replyKey = callKey(*pageKey, *nonce, kReplyKeyInfo, path);
    if (!requestKey || !replyKey) return webErrorReply(500, "Internal error");
    // A body cut short at the size cap would fail the tag check anyway; it is refused here before
    // any decryption.
    if (request.bodyTooLarge) return webErrorReply(400, "Invalid request");
    std::optional<SecretText> body = openBody(*requestKey, request.body);
    if (!body) return webErrorReply(400, "Invalid request");

    // Only the method, target and headers are copied; every other field of the new request keeps
    // its default.
    HttpRequest opened;
    opened.method = request.method;
    opened.target = request.target;
    opened.headers = request.headers;
    opened.body = std::move(*body);
    opened.client = "page:" + std::string(*id);
    const HttpReply reply = inner(opened);
    // Every reply of the inner handler is sealed, whatever its status, so its status goes only
    // inside the envelope.
    return sealReply(*replyKey, reply);
  };
}

}  // namespace zeran
