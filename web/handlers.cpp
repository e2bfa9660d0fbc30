#include "web/handlers.hpp"

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/bip39_scheme.hpp"
#include "engine/copy_comparison.hpp"
#include "engine/embedded_files.hpp"
#include "engine/secret_rule.hpp"
#include "engine/secret_strength.hpp"
#include "engine/version.hpp"
#include "engine/zeran_scheme.hpp"
#include "web/derivation_gate.hpp"
#include "web/page_key.hpp"
#include "web/reply_headers.hpp"
#include "web/sealed_call.hpp"
#include "web/web_request.hpp"
#include "web/web_response.hpp"

namespace zeran {
namespace {

// The largest count the zeran expansion serves; others are refused by the
// engine before it reserves anything, so they need no slot.
constexpr int kMaxZeranWords = kMaxZeranWordCount;

HttpReply generateError(std::string_view error) {
  return plainTextReply(200, encodeWebError(error));
}

}  // namespace

SecretText fillPage(std::string_view page, std::string_view accessToken, const IssuedPageKey& key) {
  const std::pair<std::string_view, std::string_view> values[] = {
      {"{{TOKEN}}", accessToken},
      {"{{VERSION}}", appVersion},
      {"{{ALLOWED_CHARS}}", kAllowedChars},
      {"{{TIMEZONES}}", kTimezones},
      {"{{PAGE_ID}}", key.id},
      {"{{PAGE_KEY}}", key.keyHex.view()},
  };
  // One pass: no value contains a placeholder, so this is the same as
  // replacing each in turn, and the key is only ever written to secret storage.
  SecretText filled;
  filled.reserve(page.size() + key.keyHex.size() + key.id.size());
  while (!page.empty()) {
    const std::size_t open = page.find("{{");
    filled.append(page.substr(0, open));
    if (open == std::string_view::npos) break;
    page.remove_prefix(open);
    std::size_t used = 1;  // not a placeholder: keep one brace, look again after it
    std::string_view value = "{";
    for (const auto& [placeholder, filler] : values) {
      if (page.starts_with(placeholder)) {
        used = placeholder.size();
        value = filler;
        break;
      }
    }
    filled.append(value);
    page.remove_prefix(used);
  }
  return filled;
}

HttpReply handleIndex(const WebState& state, const HttpRequest&) {
  const auto bytes = programFiles().read("gui.html");
  if (!bytes) return plainTextError(500, "Failed to load UI");
  // Every page load gets a key of its own.
  auto key = pageKeys().issue();
  if (!key) return plainTextError(500, "Failed to load UI");
  HttpReply reply;
  addCommonHeaders(reply);
  reply.set("Content-Type", "text/html; charset=utf-8");
  reply.set("Content-Security-Policy", kPageContentSecurityPolicy);
  reply.body = fillPage(std::string_view(bytes->data(), bytes->size()), state.accessToken, *key);
  return reply;
}

namespace {

// A request decoded, checked and derived from; the secret and passphrase
// are wiped already.
struct Derived {
  WebRequest input;
  SecretText phrase;
  std::optional<std::string> warning;
};

// Everything generate and check share, the derivation gate included: the
// phrase, or the reply that refuses the request.
std::expected<Derived, HttpReply> derivePhrase(const WebState& state, const HttpRequest& request) {
  if (request.method != "POST") return std::unexpected(methodNotAllowed("POST"));
  // No phrase may come from a build that fails its known answers.
  if (state.selfTest)
    return std::unexpected(generateError("Self-test failed: " + state.selfTest->message()));
  if (request.bodyTooLarge) return std::unexpected(generateError("Invalid request"));
  auto decoded = decodeWebRequest(request.body.view());
  if (!decoded) {
    // Text that is not UTF-8 is named; every other fault is a bad request.
    const std::string& why = decoded.error().message();
    return std::unexpected(generateError(
        why == kSecretNotUtf8 || why == kPassphraseNotUtf8 ? why : "Invalid request"));
  }
  Derived derived{std::move(*decoded), SecretText(), std::nullopt};
  WebRequest& input = derived.input;

  if (auto err = validateSecret(input.Secret.view()))
    return std::unexpected(generateError(err->message()));

  if (input.Mode != 0 && input.Mode != 1) return std::unexpected(generateError("Invalid mode"));
  derived.warning = secretStrengthWarning(input.Secret.view(), input.Passphrase.view(),
                                          input.Mode == 1 ? kModeBip39 : kModeZeran);

  // Counts the expansion cannot serve are refused at once, before any
  // memory is reserved, so they need no slot; bip39 needs none either.
  std::optional<DerivationGate::Pass> pass;
  if (input.Mode == 0 && input.WordCount >= 0 && input.WordCount <= kMaxZeranWords) {
    pass.emplace(derivationGate(), request.client);
    if (!pass->admitted()) return std::unexpected(busyReply());
  }
  Result<SecretText> phrase =
      input.Mode == 1 ? deriveBIP39Mnemonic(state.derivation, input.Secret.view(),
                                            input.Passphrase.view(), input.WordCount)
                      : deriveZERANMnemonic(state.derivation, input.Secret.view(),
                                            input.Passphrase.view(), input.WordCount, 0);
  pass.reset();
  // The secret and passphrase are not needed past this point.
  input.Secret.clear();
  input.Passphrase.clear();

  if (!phrase) return std::unexpected(generateError(phrase.error().message()));
  derived.phrase = std::move(*phrase);
  return derived;
}

HttpReply generate(const WebState& state, const HttpRequest& request) {
  auto derived = derivePhrase(state, request);
  if (!derived) return std::move(derived.error());
  WebResponse response;
  response.Success = true;
  response.Result = std::move(derived->phrase);
  HttpReply reply = plainTextReply(200, encodeWebResponse(response));
  // Beside the body, which keeps its fixed form: the page shows it with the
  // phrase. Plain ASCII, and it says nothing the sender did not send.
  if (derived->warning) reply.set(kSecretWarningHeader, *derived->warning);
  return reply;
}

void appendNumbers(SecretText& out, std::string_view name, const std::vector<std::size_t>& list) {
  out.append(",\"");
  out.append(name);
  out.append("\":[");
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k > 0) out.append(",");
    out.append(std::to_string(list[k]));
  }
  out.append("]");
}

void appendNumber(SecretText& out, std::string_view name, std::size_t value) {
  out.append(",\"");
  out.append(name);
  out.append("\":");
  out.append(std::to_string(value));
}

HttpReply check(const WebState& state, const HttpRequest& request) {
  auto derived = derivePhrase(state, request);
  if (!derived) return std::move(derived.error());
  const CopyComparison seen = compareCopy(derived->phrase.view(), derived->input.Copy.view());
  derived->phrase.clear();
  derived->input.Copy.clear();
  SecretText body("{\"success\":true,\"match\":");
  body.append(seen.matches() ? "true" : "false");
  appendNumber(body, "copyWords", seen.copyWords);
  appendNumber(body, "phraseWords", seen.phraseWords);
  appendNumber(body, "missingWord", seen.missingWord);
  appendNumber(body, "extraWord", seen.extraWord);
  appendNumbers(body, "notListWords", seen.notListWords);
  body.append(",\"typedAs\":[");
  for (std::size_t k = 0; k < seen.typedAs.size(); ++k) {
    if (k > 0) body.append(",");
    appendJsonString(body, seen.typedAs[k].view());
  }
  body.append("]");
  appendNumbers(body, "differ", seen.differ);
  body.append(",\"swapped\":[");
  for (std::size_t k = 0; k < seen.swapped.size(); ++k) {
    if (k > 0) body.append(",");
    body.append("[");
    body.append(std::to_string(seen.swapped[k].first));
    body.append(",");
    body.append(std::to_string(seen.swapped[k].second));
    body.append("]");
  }
  body.append("],\"mostDiffer\":");
  body.append(seen.mostDiffer ? "true" : "false");
  body.append("}\n");
  return plainTextReply(200, std::move(body));
}

}  // namespace

HttpReply busyReply() { return webErrorReply(503, "Server busy - try again shortly"); }

HttpReply handleGenerate(const WebState& state, const HttpRequest& request) {
  return generate(state, request);
}

HttpReply handleCheck(const WebState& state, const HttpRequest& request) {
  return check(state, request);
}

HttpReply handleHealth(const WebState& state, const HttpRequest&) {
  HttpReply reply;
  addCommonHeaders(reply);
  reply.set("Content-Type", "application/json");
  reply.body.append(state.selfTest ? "{\"status\":\"self-test failed\",\"version\":\""
                                   : "{\"status\":\"ok\",\"version\":\"");
  reply.body.append(appVersion);
  reply.body.append("\"}\n");
  return reply;
}

}  // namespace zeran
