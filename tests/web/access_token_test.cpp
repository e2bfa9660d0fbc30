#include "web/access_token.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace zeran {
namespace {

const std::string kToken(64, 'a');

HttpRequest requestFor(std::string target, std::optional<std::string> header = std::nullopt) {
  HttpRequest request;
  request.method = "GET";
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

TEST(HasValidToken, QueryFirstThenHeader) {
  accessToken = kToken;
  std::string upper = kToken;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  struct Case {
    const char* name;
    HttpRequest request;
    bool want;
  };
  const Case cases[] = {
      {"query", requestFor("/?token=" + kToken), true},
      {"query among others", requestFor("/x?a=1&token=" + kToken + "&b=2"), true},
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasValidToken(c.request), c.want);
  }
}

TEST(RequireToken, RefusesWithoutRunningTheHandler) {
  accessToken = kToken;
  int runs = 0;
  HttpHandler guarded = requireToken([&runs](const HttpRequest&) {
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

}  // namespace
}  // namespace zeran
