#include "web/handlers.hpp"

#include <optional>

#include "engine/bip39_scheme.hpp"
#include "engine/embedded_files.hpp"
#include "engine/secret_rule.hpp"
#include "engine/self_test.hpp"
#include "engine/version.hpp"
#include "engine/zeran_scheme.hpp"
#include "web/access_token.hpp"
#include "web/derivation_gate.hpp"
#include "web/reply_headers.hpp"
#include "web/web_request.hpp"
#include "web/web_response.hpp"

namespace zeran {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// The largest count the zeran expansion serves; others are refused by the
// engine before it reserves anything, so they need no slot.
constexpr int kMaxZeranWords = kMaxZeranWordCount;

HttpReply generateReply(SecretText body) {
  HttpReply reply;
  addCommonHeaders(reply);
  reply.set("Content-Type", "text/plain; charset=utf-8");
  reply.body = std::move(body);
  return reply;
}

HttpReply generateError(std::string_view error) { return generateReply(encodeWebError(error)); }

}  // namespace

std::string fillPage(std::string page) {
  replaceAll(page, "{{TOKEN}}", accessToken);
  replaceAll(page, "{{VERSION}}", appVersion);
  replaceAll(page, "{{ALLOWED_CHARS}}", kAllowedChars);
  replaceAll(page, "{{TIMEZONES}}", kTimezones);
  return page;
}

HttpReply handleIndex(const HttpRequest&) {
  auto file = programFiles().open("gui.html");
  if (!file) return plainTextError(500, "Failed to load UI");
  auto bytes = (*file)->readAll();
  (*file)->close();
  if (!bytes) return plainTextError(500, "Failed to load UI");
  const std::string page = fillPage(std::string(bytes->begin(), bytes->end()));
  HttpReply reply;
  addCommonHeaders(reply);
  reply.set("Content-Type", "text/html; charset=utf-8");
  reply.set("Content-Security-Policy", kPageContentSecurityPolicy);
  reply.body.append(page);
  return reply;
}

HttpReply handleGenerate(const HttpRequest& request) {
  if (request.method != "POST") return plainTextError(405, "Method not allowed");
  // No phrase may come from a build that fails its known answers.
  if (auto err = ensureSelfTestPassed())
    return generateError("Self-test failed: " + err->message());
  if (request.bodyTooLarge) return generateError("Invalid request");
  auto decoded = decodeWebRequest(request.body.view());
  if (!decoded) return generateError("Invalid request");
  WebRequest& input = *decoded;

  if (auto err = validateSecret(input.Secret.view())) return generateError(err->message());

  if (input.Mode != 0 && input.Mode != 1) return generateError("Invalid mode");

  Result<SecretText> phrase = [&] {
    if (input.Mode == 1) {
      return deriveBIP39Mnemonic(input.Secret.view(), input.Passphrase.view(), input.WordCount);
    }
    // Counts the expansion cannot serve are refused at once, before any
    // memory is reserved, so they need no slot.
    std::optional<DerivationGate::Pass> pass;
    if (input.WordCount >= 0 && input.WordCount <= kMaxZeranWords) pass.emplace(derivationGate());
    return deriveZERANMnemonic(input.Secret.view(), input.Passphrase.view(), input.WordCount, 0);
  }();
  // The secret and passphrase are not needed past this point.
  input.Secret.clear();
  input.Passphrase.clear();

  if (!phrase) return generateError(phrase.error().message());
  WebResponse response;
  response.Success = true;
  response.Result = std::move(*phrase);
  return generateReply(encodeWebResponse(response));
}

HttpReply handleQrScript(const HttpRequest&) {
  auto file = programFiles().open("qrcode.js");
  if (!file) return plainTextError(500, "Failed to load script");
  auto bytes = (*file)->readAll();
  (*file)->close();
  if (!bytes) return plainTextError(500, "Failed to load script");
  HttpReply reply;
  addCommonHeaders(reply);
  reply.set("Content-Type", "text/javascript; charset=utf-8");
  reply.body.append(std::string_view(bytes->data(), bytes->size()));
  return reply;
}

HttpReply handleHealth(const HttpRequest&) {
  HttpReply reply;
  addCommonHeaders(reply);
  reply.set("Content-Type", "application/json");
  reply.body.append(ensureSelfTestPassed() ? "{\"status\":\"self-test failed\",\"version\":\""
                                           : "{\"status\":\"ok\",\"version\":\"");
  reply.body.append(appVersion);
  reply.body.append("\"}\n");
  return reply;
}

}  // namespace zeran
