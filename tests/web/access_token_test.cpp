#include "web/access_token.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace zeran {
namespace {

const std::string kToken(64, 'a');

HttpRequest requestFor(std::string target, std::optional<std::string> header = std::nullopt,
                       std::string method = "GET") {
  HttpRequest request;
  request.method = std::move(method);
  request.target = std::move(target);
  if (header) request.headers.emplace_back("x-access-token", *header);
  return request;
}

TEST(GenerateWebToken, SixtyFourLowerHexAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    auto token = generateWebToken();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->size(), 64u);
    EXPECT_TRUE(std::all_of(token->begin(), token->end(), [](char c) {
      return std::isdigit(c) || (c >= 'a' && c <= 'f');
    })) << *token;
    seen.insert(*token);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(HasValidToken, QueryOnThePageAddressThenHeader) {
  std::string upper = kToken;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  struct Case {
    const char* name;
    HttpRequest request;
    bool want;
  };
  const Case cases[] = {
      {"query", requestFor("/?token=" + kToken), true},
      {"query among others", requestFor("/?a=1&token=" + kToken + "&b=2"), true},
      {"percent-encoded query", requestFor("/?token=%61" + kToken.substr(1)), true},
      {"header only", requestFor("/", kToken), true},
      {"empty query, right header", requestFor("/?token=", kToken), true},
      {"upper case", requestFor("/?token=" + upper), false},
      {"63 characters", requestFor("/?token=" + kToken.substr(1)), false},
      {"65 characters", requestFor("/?token=" + kToken + "a"), false},
      {"wrong query, right header", requestFor("/?token=" + std::string(64, 'b'), kToken), false},
      {"first query value counts", requestFor("/?token=x&token=" + kToken), false},
      {"no token", requestFor("/"), false},
      {"empty header", requestFor("/", ""), false},
      {"token in the path", requestFor("/" + kToken), false},
      // A URL with the token anywhere but the page's address is worth nothing:
      // a web site that learns it cannot make a browser post to it.
      {"query on another path", requestFor("/x?token=" + kToken), false},
      {"query on the API", requestFor("/api/generate?token=" + kToken, {}, "POST"), false},
      {"query posted to the page", requestFor("/?token=" + kToken, {}, "POST"), false},
      {"header on the API", requestFor("/api/generate", kToken, "POST"), true},
      {"header on another path", requestFor("/x", kToken), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasValidToken(c.request, kToken), c.want);
  }
}

TEST(RequireToken, RefusesWithoutRunningTheHandler) {
  int runs = 0;
  HttpHandler guarded = requireToken(kToken, [&runs](const HttpRequest&) {
    ++runs;
    return HttpReply{};
  });
  HttpReply refused = guarded(requestFor("/?token=nope"));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(refused.status, 401u);
  EXPECT_EQ(refused.body.view(), "{\"success\":false,\"error\":\"Unauthorized\"}\n");
  auto type = std::find_if(refused.headers.begin(), refused.headers.end(),
                           [](const auto& h) { return h.first == "Content-Type"; });
  ASSERT_NE(type, refused.headers.end());
  EXPECT_EQ(type->second, "application/json");

  guarded(requestFor("/?token=" + kToken));
  EXPECT_EQ(runs, 1);
}

TEST(RefuseWithoutToken, BrowsersGetAPageScriptsGetJson) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    bool page;
  };
  const Case cases[] = {
      {"script", {}, false},
      {"any type", {{"Accept", "*/*"}}, false},
      {"fetch", {{"Sec-Fetch-Mode", "cors"}, {"Accept", "application/json"}}, false},
      {"navigation", {{"Sec-Fetch-Mode", "navigate"}}, true},
      {"older browser",
       {{"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"}},
       true},
  };
  // No token is a reload of this run's page; a wrong one, in the address or
  // the header, a link of an earlier run.
  struct Presented {
    const char* target;
    const char* header;
    const char* heading;
  };
  const std::string earlier(64, 'b');
  const Presented presented[] = {
      {"/", nullptr, "This page cannot be reloaded"},
      {"/?token=", nullptr, "This page cannot be reloaded"},
      {"/api/generate", nullptr, "This page cannot be reloaded"},
      {"/?token=bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", nullptr,
       "This link has expired"},
      {"/?token=short", nullptr, "This link has expired"},
      {"/api/generate", earlier.c_str(), "This link has expired"},
  };
  for (const Presented& p : presented) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + p.target + (p.header ? " with header" : ""));
      HttpRequest request = requestFor(p.target);
      request.headers = c.headers;
      if (p.header) request.headers.emplace_back("X-Access-Token", p.header);
      const auto refusal = refuseWithoutToken(request, kToken);
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->status, 401u);
      if (c.page) {
        EXPECT_TRUE(refusal->body.view().starts_with("<!DOCTYPE html>"));
        EXPECT_NE(refusal->body.view().find(std::string("<h1>") + p.heading + "</h1>"),
                  std::string_view::npos);
      } else {
        EXPECT_EQ(refusal->body.view(), "{\"success\":false,\"error\":\"Unauthorized\"}\n");
      }
    }
  }
}

TEST(ScreenApiRequest, CallsFromOtherSitesBeforeTheToken) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<unsigned> status;  // empty: passed on
  };
  using H = std::vector<std::pair<std::string, std::string>>;
  const H token{{"Host", "127.0.0.1:9990"}, {"X-Access-Token", kToken}};
  const auto with = [&token](H more) {
    H all = token;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {"no browser headers", token, std::nullopt},
      {"same origin",
       with({{"Origin", "http://127.0.0.1:9990"}, {"Sec-Fetch-Site", "same-origin"}}),
       std::nullopt},
      {"origin behind a TLS proxy", with({{"Origin", "https://127.0.0.1:9990"}}), std::nullopt},
      {"typed by the user", with({{"Sec-Fetch-Site", "none"}}), std::nullopt},
      {"foreign origin", with({{"Origin", "https://attacker.example"}}), 403},
      {"same host, other port", with({{"Origin", "http://127.0.0.1:8000"}}), 403},
      {"opaque origin", with({{"Origin", "null"}}), 403},
      {"cross-site", with({{"Sec-Fetch-Site", "cross-site"}}), 403},
      {"same-site", with({{"Sec-Fetch-Site", "same-site"}}), 403},
      {"foreign origin without the token",
       {{"Host", "127.0.0.1:9990"}, {"Origin", "http://x"}},
       403},
      {"same origin without the token", {{"Host", "127.0.0.1:9990"}}, 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = requestFor("/api/generate", std::nullopt, "POST");
    request.headers = c.headers;
    const auto refusal = screenApiRequest(request, kToken);
    EXPECT_EQ(refusal ? std::optional<unsigned>(refusal->status) : std::nullopt, c.status);
  }
  // Behind a proxy the page's origin is the proxy's name, the Host its
  // upstream: the browser's own Sec-Fetch-Site decides.
  for (const auto& [site, status] : {std::pair{"same-origin", 200u}, {"cross-site", 403u}}) {
    SCOPED_TRACE(site);
    HttpRequest request = requestFor("/api/generate", kToken, "POST");
    request.headers = with({{"Origin", "https://zeran.example"}, {"Sec-Fetch-Site", site}});
    const auto refusal = screenApiRequest(request, kToken, false);
    EXPECT_EQ(refusal ? refusal->status : 200u, status);
  }
}

}  // namespace
}  // namespace zeran
