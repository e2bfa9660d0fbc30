#include "web/sealed_call.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/crypto.hpp"
#include "tests/support/hex.hpp"
#include "web/page_key.hpp"

namespace zeran {
namespace {

using test::fromHex;
using test::toHex;

const std::string kPath = "/api/generate";

std::optional<std::string> headerOf(const HttpReply& reply, std::string_view name) {
  for (const auto& [key, value] : reply.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// The page's side of a call, written from the documented derivation.
struct PageSide {
  std::string id;
  std::vector<std::uint8_t> key;
  std::array<std::uint8_t, 32> nonce{};

  std::vector<std::uint8_t> callKey(std::string_view info) const {
    std::vector<std::uint8_t> out(32);
    EXPECT_FALSE(hkdfSha256(key, nonce, std::string(info) + kPath, out));
    return out;
  }

  HttpRequest call(std::string_view content) const {
    const std::vector<std::uint8_t> iv(12, 7);
    std::vector<std::uint8_t> sealed(content.size() + 16);
    EXPECT_FALSE(aes256GcmSeal(callKey(kRequestKeyInfo), iv, asBytes(content), sealed));
    HttpRequest request;
    request.method = "POST";
    request.target = kPath;
    request.headers = {{"X-Page-Id", id}, {"X-Page-Nonce", toHex(nonce)}};
    std::string body(iv.begin(), iv.end());
    body.append(sealed.begin(), sealed.end());
    request.body = SecretText(body);
    return request;
  }

  // The reply's envelope, or nothing when it does not open.
  std::optional<std::string> open(const HttpReply& reply) const {
    const auto bytes = reply.body.bytes();
    if (bytes.size() < 28) return std::nullopt;
    std::string plain(bytes.size() - 28, '\0');
    if (!aes256GcmOpen(callKey(kReplyKeyInfo), bytes.first(12), bytes.subspan(12),
                       {reinterpret_cast<std::uint8_t*>(plain.data()), plain.size()})) {
      return std::nullopt;
    }
    return plain;
  }
};

PageSide issuedPage(PageKeys& keys) {
  auto issued = keys.issue();
  EXPECT_TRUE(issued.has_value());
  PageSide page{issued->id, fromHex(issued->keyHex.view()), {}};
  for (std::size_t i = 0; i < page.nonce.size(); ++i) page.nonce[i] = static_cast<std::uint8_t>(i);
  return page;
}

// Answers with what it was given, its client and a header, as a handler the
// page reads would.
HttpReply echo(const HttpRequest& request) {
  HttpReply reply;
  reply.status = 299;
  reply.set("X-Secret-Warning", "guessable");
  reply.body = SecretText(std::string(request.body.view()) + "|" + request.client);
  return reply;
}

TEST(PageKeys, FreshBoundedAndTheLeastRecentlyUsedGoes) {
  PageKeys keys(3);
  std::vector<PageSide> pages;
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(issuedPage(keys));
    EXPECT_EQ(pages.back().id.size(), 32u);
    EXPECT_EQ(pages.back().key.size(), 32u);
    seen.insert(pages.back().id);
  }
  EXPECT_EQ(seen.size(), 3u);
  // The first page is in use; the second has been idle longest.
  EXPECT_TRUE(keys.use(pages[0].id));
  pages.push_back(issuedPage(keys));
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_TRUE(keys.live(pages[0].id));
  EXPECT_FALSE(keys.live(pages[1].id));
  EXPECT_TRUE(keys.live(pages[2].id));
  EXPECT_TRUE(keys.live(pages[3].id));
  EXPECT_FALSE(keys.use(std::string(32, '0')));
  EXPECT_FALSE(keys.use(pages[0].id.substr(1)));
}

TEST(SealedCalls, TheHandlerSeesTheOpenedCallAndItsReplyGoesBackSealed) {
  PageKeys keys(4);
  const PageSide page = issuedPage(keys);
  const HttpHandler handler = sealedCalls(kPath, echo, keys);
  const HttpReply reply = handler(page.call("{\"secret\":\"s\"}"));
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(headerOf(reply, "Content-Type"), "application/octet-stream");
  // Nothing of the handler's reply shows outside the seal.
  EXPECT_FALSE(headerOf(reply, "X-Secret-Warning"));
  EXPECT_EQ(reply.body.view().find("guessable"), std::string_view::npos);
  EXPECT_EQ(
      page.open(reply),
      "{\"status\":299,\"headers\":{\"x-secret-warning\":\"guessable\"},\"body\":\"{\\\"secret\\\":"
      "\\\"s\\\"}|page:" +
          page.id + "\"}");

  // Two replies to the same call never share an IV.
  const HttpReply again = handler(page.call("x"));
  const HttpReply twice = handler(page.call("x"));
  EXPECT_NE(again.body.view().substr(0, 12), twice.body.view().substr(0, 12));
}

TEST(SealedCalls, WhatDoesNotOpenIsRefusedInTheClearAndNeverReachesTheHandler) {
  PageKeys keys(4);
  const PageSide page = issuedPage(keys);
  PageSide stranger = issuedPage(keys);
  stranger.id = page.id;  // another page's key under this page's id
  PageSide unknown = page;
  unknown.id = std::string(32, 'a');
  int ran = 0;
  const HttpHandler handler = sealedCalls(
      kPath,
      [&ran](const HttpRequest& r) {
        ++ran;
        return echo(r);
      },
      keys);

  struct Case {
    const char* name;
    HttpRequest request;
    unsigned status;
  };
  std::vector<Case> cases;
  cases.push_back({"unknown page", unknown.call("x"), 401});
  cases.push_back({"another page's key", stranger.call("x"), 400});
  HttpRequest flipped = page.call("hello");
  flipped.body[flipped.body.size() - 1] ^= 1;
  cases.push_back({"a flipped tag bit", std::move(flipped), 400});
  HttpRequest cut = page.call("hello");
  cut.body = SecretText(cut.body.view().substr(0, 20));
  cases.push_back({"too short", std::move(cut), 400});
  for (const std::string& nonce : {std::string(63, 'a'), std::string(64, 'A'), std::string()}) {
    HttpRequest request = page.call("x");
    request.headers[1].second = nonce;
    cases.push_back({"a malformed nonce", std::move(request), 400});
  }
  // Sealed for another path: its key differs.
  HttpRequest otherPath = page.call("x");
  otherPath.target = "/api/check";
  const HttpHandler checkHandler = sealedCalls("/api/check", echo, keys);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpReply reply = handler(c.request);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(headerOf(reply, "Content-Type"), "application/json");
    EXPECT_FALSE(page.open(reply));
  }
  EXPECT_EQ(checkHandler(otherPath).status, 400u);
  EXPECT_EQ(ran, 0);
}

TEST(SealedCalls, ACallThatNamesNoPagePassesUnchanged) {
  PageKeys keys(2);
  const HttpHandler handler = sealedCalls(kPath, echo, keys);
  HttpRequest direct;
  direct.method = "POST";
  direct.body = SecretText(std::string("{}"));
  direct.client = "token";
  const HttpReply reply = handler(direct);
  EXPECT_EQ(reply.status, 299u);
  EXPECT_EQ(reply.body.view(), "{}|token");
}

TEST(ClientOf, PagesTheTokenAndNobody) {
  PageKeys keys(2);
  const PageSide page = issuedPage(keys);
  HttpRequest head;
  EXPECT_EQ(clientOf(head, false, keys), "");
  EXPECT_EQ(clientOf(head, true, keys), "token");
  head.headers = {{"x-page-id", page.id}};
  EXPECT_EQ(clientOf(head, true, keys), "page:" + page.id);
  EXPECT_EQ(clientOf(head, false, keys), "");
  head.headers = {{"x-page-id", std::string(32, 'b')}};
  EXPECT_EQ(clientOf(head, true, keys), "token");
}

}  // namespace
}  // namespace zeran
