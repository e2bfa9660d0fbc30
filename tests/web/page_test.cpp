#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/crypto.hpp"
#include "engine/embedded_files.hpp"
#include "engine/version.hpp"
#include "tests/support/hex.hpp"
#include "web/access_token.hpp"
#include "web/handlers.hpp"
#include "web/page_key.hpp"
#include "web/public_files.hpp"

namespace zeran {
namespace {

using test::fromHex;
using test::toHex;

// What the page computes to check a reply: HMAC-SHA256(page key, nonce || body).
std::string expectedMac(std::string_view nonce, std::string_view body) {
  const auto key = fromHex(pageKeyHex().view());
  const std::string message = std::string(nonce) + std::string(body);
  return toHex(hmacSha256(key, asBytes(message)));
}

std::optional<std::string> headerOf(const HttpReply& reply, std::string_view name) {
  for (const auto& [key, value] : reply.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

HttpRequest post(std::string body, std::optional<std::string> nonce) {
  HttpRequest request;
  request.method = "POST";
  request.target = "/api/generate";
  request.body = SecretText(body);
  if (nonce) request.headers.emplace_back("x-page-nonce", *nonce);
  return request;
}

const std::string kNonce = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(FillPage, ReplacesEveryOccurrence) {
  accessToken = std::string(64, 'c');
  ASSERT_FALSE(generatePageKey());
  const std::string key(pageKeyHex().view());
  const SecretText page = fillPage(
      "{{TOKEN}}|{{VERSION}}|{{ALLOWED_CHARS}}|{{TIMEZONES}}|{{TOKEN}}{{VERSION}}{{TIMEZONES}}|"
      "{{PAGE_KEY}}|{{{TOKEN}}}|{{OTHER}}|{");
  const std::string version(appVersion);
  EXPECT_EQ(page.view(), accessToken + "|" + version + "|" + std::string(kAllowedChars) + "|" +
                             std::string(kTimezones) + "|" + accessToken + version +
                             std::string(kTimezones) + "|" + key + "|{" + accessToken +
                             "}|{{OTHER}}|{");
}

// Both values are filled into double-quoted script strings of the page, and
// the batch passwords draw from the character set uniformly: no character may
// end the string or the script, and none may count twice.
TEST(PageValues, SafeInAScriptStringAndUnrepeated) {
  for (std::string_view value : {kAllowedChars, kTimezones}) {
    for (char c : value) {
      SCOPED_TRACE(c);
      EXPECT_TRUE(c >= 0x20 && c < 0x7f);
      EXPECT_EQ(std::string_view("\"\\<>").find(c), std::string_view::npos);
    }
  }
  const std::set<char> distinct(kAllowedChars.begin(), kAllowedChars.end());
  EXPECT_EQ(distinct.size(), kAllowedChars.size());
}

TEST(PageKey, SixtyFourLowerHexAndFreshEachRun) {
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(generatePageKey());
    const std::string key(pageKeyHex().view());
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    EXPECT_EQ(key.size(), 64u);
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 4u);
}

// The generate endpoint adds the MAC only when asked, over the exact body,
// and leaves the JSON contract for other clients as it was.
TEST(HandleGenerate, SignsOnlyForTheNonceOfThePage) {
  ASSERT_FALSE(generatePageKey());
  const std::string refused = "{\"success\":false,\"error\":\"Invalid request\"}\n";
  const HttpReply plain = handleGenerate(post("[]", std::nullopt));
  EXPECT_EQ(plain.body.view(), refused);
  EXPECT_FALSE(headerOf(plain, "X-Page-Mac"));

  const HttpReply signedReply = handleGenerate(post("[]", kNonce));
  EXPECT_EQ(signedReply.body.view(), refused);
  EXPECT_EQ(headerOf(signedReply, "X-Page-Mac"), expectedMac(kNonce, refused));

  // A value the page never sends is no nonce: no MAC, so no oracle for
  // messages of other shapes.
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
  for (const std::string& bad :
       {kNonce.substr(1), kNonce + "0", upper, std::string(64, 'g'), std::string()}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(headerOf(handleGenerate(post("[]", bad)), "X-Page-Mac"));
  }
}

TEST(HandlePageProof, MacOfTheNonceForPostOnly) {
  ASSERT_FALSE(generatePageKey());
  const HttpReply proof = handlePageProof(post("", kNonce));
  EXPECT_EQ(proof.status, 200u);
  EXPECT_EQ(proof.body.view(), "");
  EXPECT_EQ(headerOf(proof, "X-Page-Mac"), expectedMac(kNonce, ""));

  // Another run's key gives another proof.
  const std::string first = *headerOf(proof, "X-Page-Mac");
  ASSERT_FALSE(generatePageKey());
  EXPECT_NE(headerOf(handlePageProof(post("", kNonce)), "X-Page-Mac"), first);

  HttpRequest get = post("", kNonce);
  get.method = "GET";
  EXPECT_EQ(handlePageProof(get).status, 405u);
  EXPECT_FALSE(headerOf(handlePageProof(get), "X-Page-Mac"));
  const HttpReply missing = handlePageProof(post("", std::nullopt));
  EXPECT_EQ(missing.status, 400u);
  EXPECT_FALSE(headerOf(missing, "X-Page-Mac"));
}

TEST(PageRoutes, PublicFilesAndTheGuardedProof) {
  accessToken = std::string(64, 'c');
  const std::vector<Route> routes =
      withPageRoutes({Route{"/first", nullptr, true, nullptr}},
                     [](const HttpRequest& r) { return screenApiRequest(r); });
  ASSERT_EQ(routes.size(), publicFiles().size() + 2);
  EXPECT_EQ(routes.front().path, "/first");

  std::set<std::string> paths;
  for (const Route& route : routes) paths.insert(route.path);
  for (const char* path : {"/qrcode.js", "/noble-hashes/hmac.js", "/noble-hashes/utils.js",
                           "/fonts/ibm-plex-mono-latin-400-normal.woff2",
                           "/fonts/syne-latin-800-normal.woff2", "/api/page-proof"}) {
    EXPECT_TRUE(paths.contains(path)) << path;
  }

  // Every public file is compiled in and served whole, without the token.
  for (const PublicFile& file : publicFiles()) {
    SCOPED_TRACE(file.name);
    auto opened = programFiles().open(file.name);
    ASSERT_TRUE(opened.has_value());
    const auto bytes = (*opened)->readAll();
    ASSERT_TRUE(bytes.has_value());
    HttpRequest get;
    get.method = "GET";
    const HttpReply reply = servePublicFile(file, get);
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body.view(), std::string_view(bytes->data(), bytes->size()));
    EXPECT_EQ(headerOf(reply, "Content-Type"), std::string(file.contentType));
    EXPECT_EQ(headerOf(reply, "X-Content-Type-Options"), "nosniff");
    if (file.contentType == "font/woff2") {
      EXPECT_TRUE(reply.body.view().starts_with("wOF2"));
    }
  }

  // GET and HEAD only; a refusal says which methods are served.
  for (const char* method : {"HEAD", "POST", "PUT", "DELETE", "TRACE", "OPTIONS"}) {
    SCOPED_TRACE(method);
    HttpRequest request;
    request.method = method;
    const HttpReply reply = servePublicFile(publicFiles().front(), request);
    const bool served = std::string_view(method) == "HEAD";
    EXPECT_EQ(reply.status, served ? 200u : 405u);
    EXPECT_EQ(headerOf(reply, "Allow"),
              served ? std::nullopt : std::optional<std::string>("GET, HEAD"));
  }

  const Route& proof = routes.back();
  EXPECT_EQ(proof.path, "/api/page-proof");
  // Refused on the head already, before a body is read.
  ASSERT_TRUE(proof.screen);
  EXPECT_TRUE(proof.screen(post("", kNonce)).has_value());
  EXPECT_EQ(proof.handler(post("", kNonce)).status, 401u);
  HttpRequest withToken = post("", kNonce);
  withToken.headers.emplace_back("X-Access-Token", accessToken);
  EXPECT_EQ(proof.handler(withToken).status, 200u);
}

}  // namespace
}  // namespace zeran
