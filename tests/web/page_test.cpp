#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/crypto.hpp"
#include "engine/embedded_files.hpp"
#include "engine/version.hpp"
#include "web/access_token.hpp"
#include "web/handlers.hpp"
#include "web/page_key.hpp"
#include "web/public_files.hpp"

namespace zeran {
namespace {

std::optional<std::string> headerOf(const HttpReply& reply, std::string_view name) {
  for (const auto& [key, value] : reply.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

TEST(FillPage, ReplacesEveryOccurrence) {
  const std::string accessToken(64, 'c');
  const IssuedPageKey key{std::string(32, 'e'), SecretText(std::string(64, 'f'))};
  const SecretText page = fillPage(
      "{{TOKEN}}|{{VERSION}}|{{ALLOWED_CHARS}}|{{TIMEZONES}}|{{TOKEN}}{{VERSION}}{{TIMEZONES}}|"
      "{{PAGE_ID}}|{{PAGE_KEY}}|{{{TOKEN}}}|{{OTHER}}|{",
      accessToken, key);
  const std::string version(appVersion);
  EXPECT_EQ(page.view(), accessToken + "|" + version + "|" + std::string(kAllowedChars) + "|" +
                             std::string(kTimezones) + "|" + accessToken + version +
                             std::string(kTimezones) + "|" + key.id + "|" +
                             std::string(key.keyHex.view()) + "|{" + accessToken + "}|{{OTHER}}|{");
}

// Each load of the page carries the server's token and a key of its own:
// two loads never share a key.
TEST(HandleIndex, AFreshKeyForEveryLoad) {
  WebState state;
  state.accessToken = std::string(64, 'c');
  std::set<std::string> ids;
  std::set<std::string> keys;
  for (int i = 0; i < 3; ++i) {
    const HttpReply reply = handleIndex(state, HttpRequest{});
    ASSERT_EQ(reply.status, 200u);
    const std::string_view page = reply.body.view();
    EXPECT_NE(page.find("\"" + state.accessToken + "\""), std::string_view::npos);
    const auto valueOf = [&](std::string_view name, std::size_t length) {
      const std::string marker = "const " + std::string(name) + " = \"";
      const std::size_t at = page.find(marker);
      EXPECT_NE(at, std::string_view::npos) << name;
      const std::string value(page.substr(at + marker.size(), length));
      EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos) << value;
      EXPECT_EQ(page.substr(at + marker.size() + length, 1), "\"");
      return value;
    };
    const std::string id = valueOf("PAGE_ID", 32);
    ids.insert(id);
    keys.insert(valueOf("PAGE_KEY", 64));
    EXPECT_TRUE(pageKeys().live(id));
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(keys.size(), 3u);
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

TEST(PageRoutes, PublicFiles) {
  const std::vector<Route> routes =
      withPageRoutes({Route{"/first", nullptr, true, nullptr, nullptr}});
  ASSERT_EQ(routes.size(), publicFiles().size() + 1);
  EXPECT_EQ(routes.front().path, "/first");

  std::set<std::string> paths;
  for (const Route& route : routes) paths.insert(route.path);
  for (const char* path :
       {"/qrcode.js", "/noble-hashes/hkdf.js", "/noble-hashes/utils.js", "/noble-ciphers/aes.js",
        "/noble-ciphers/utils.js", "/fonts/ibm-plex-mono-latin-400-normal.woff2",
        "/fonts/syne-latin-800-normal.woff2"}) {
    EXPECT_TRUE(paths.contains(path)) << path;
  }
  // The page is served with its key, and the word list not at all.
  EXPECT_FALSE(paths.contains("/gui.html"));
  EXPECT_FALSE(paths.contains("/wordlist.txt"));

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

  // The page-key proof is gone: sealed calls prove the server themselves.
  EXPECT_FALSE(paths.contains("/api/page-proof"));
}

}  // namespace
}  // namespace zeran
