/*
 * Tests a single-use ticket made from a value and a deadline. `redeem(presented, now)` reports
 * opened for the first correct value before the deadline and reused for every later correct value.
 * It reports expired for an unused ticket at or after the deadline, and wrong for any other value,
 * which consumes nothing. `issue` makes tickets with random 64-character lowercase hex values.
 * `pageByTicket` sends ticketed page loads through the ticket and all others to a second handler,
 * calling a misuse callback on each late or repeated use.
 */
#include "web/opener_ticket.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zeran {
namespace {

// The server's token, which none of these requests carries.
const std::string kToken(64, 'a');

using Use = OpenerTicket::Use;
using Clock = OpenerTicket::Clock;
using std::chrono::seconds;

// The one value every ticket in these tables is created with.
const std::string kValue(64, 'd');

TEST(OpenerTicket, OpensOnceInTime) {
  struct Step {
    std::string presented;
    seconds at;
    Use want;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::string wrong(64, 'e');
  // Each case has a fresh ticket expiring 60 s after `start`. At 59 s it opens; at 60 s it is
  // already expired, so the deadline itself is too late. Once used, a late try reports reused, not
  // expired.
  const Case cases[] = {
      {"first use, then the thief's",
       {{kValue, seconds(1), Use::opened}, {kValue, seconds(2), Use::reused}}},
      {"too late", {{kValue, seconds(60), Use::expired}, {kValue, seconds(61), Use::expired}}},
      {"used, then again late",
       {{kValue, seconds(59), Use::opened}, {kValue, seconds(90), Use::reused}}},
      {"wrong values use nothing",
       {{wrong, seconds(1), Use::wrong},
        {kValue.substr(1), seconds(1), Use::wrong},
        {"", seconds(1), Use::wrong},
        {kValue, seconds(2), Use::opened}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every time is an offset from one `start`, so the outcome does not depend on how long the
    // test runs.
    const auto start = Clock::now();
    OpenerTicket ticket(kValue, start + seconds(60));
    for (const Step& step : c.steps)
      EXPECT_EQ(ticket.redeem(step.presented, start + step.at), step.want);
  }
}

TEST(OpenerTicket, IssuesFreshHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    auto ticket = OpenerTicket::issue(seconds(60));
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ((*ticket)->value().size(), 64u);
    EXPECT_EQ((*ticket)->value().find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert((*ticket)->value());
  }
  // Four distinct values out of four issues.
  EXPECT_EQ(seen.size(), 4u);
}

HttpRequest get(std::string target) {
  HttpRequest request;
  request.method = "GET";
  request.target = std::move(target);
  return request;
}

TEST(PageByTicket, PageOnceThenShortPagesAndNeverAStop) {
  auto ticket = std::make_shared<OpenerTicket>(kValue, Clock::now() + seconds(60));
  int misused = 0;
  // Each handler answers with a fixed status, so the status shows which one ran: 200 for the page,
  // 299 for the other.
  const auto answer = [](unsigned status) {
    return [status](const HttpRequest&) {
      HttpReply reply;
      reply.status = status;
      return reply;
    };
  };
  HttpHandler handler = pageByTicket(ticket, answer(200), answer(299), [&misused] { ++misused; });
  const std::string link = "/?ticket=" + kValue;

  // Only GET "/" carries a ticket; anything else is for the token guard.
  EXPECT_FALSE(screenPageRequest(get(link), kToken).has_value());
  // A ticket on another path, or "/" with no ticket, goes to the other handler.
  // `screenPageRequest` returns a value for these, since they carry no token.
  for (const std::string& other : {"/x?ticket=" + kValue, std::string("/")}) {
    EXPECT_EQ(handler(get(other)).status, 299u);
    EXPECT_TRUE(screenPageRequest(get(other), kToken).has_value());
  }
  HttpRequest head = get(link);
  head.method = "HEAD";
  // HEAD with the ticket link also goes to the other handler; only GET redeems.
  EXPECT_EQ(handler(head).status, 299u);

  // A wrong value is nobody's link: no line on the terminal.
  EXPECT_EQ(handler(get("/?ticket=" + std::string(64, '0'))).status, 410u);
  EXPECT_EQ(misused, 0);
  EXPECT_EQ(handler(get(link)).status, 200u);
  EXPECT_EQ(misused, 0);
  // Every repeat answers 410 with the same wording and calls the callback once more, so `misused`
  // equals the repeat count.
  for (int i = 1; i <= 2; ++i) {
    const HttpReply again = handler(get(link));
    EXPECT_EQ(again.status, 410u);
    const std::string_view page = again.body.view();
    EXPECT_NE(page.find("already used"), std::string_view::npos);
    EXPECT_NE(page.find("another program may have opened it first"), std::string_view::npos);
    EXPECT_EQ(page.find("stopped"), std::string_view::npos);
    EXPECT_EQ(misused, i);
  }
}

TEST(PageByTicket, TheRightLinkTooLateIsReportedToo) {
  // The deadline is already a second past, so even the first correct use is late.
  auto ticket = std::make_shared<OpenerTicket>(kValue, Clock::now() - seconds(1));
  int misused = 0;
  HttpHandler handler = pageByTicket(
      ticket, [](const HttpRequest&) { return HttpReply{}; },
      [](const HttpRequest&) { return HttpReply{}; }, [&misused] { ++misused; });
  const HttpReply late = handler(get("/?ticket=" + kValue));
  EXPECT_EQ(late.status, 410u);
  EXPECT_NE(late.body.view().find("expired"), std::string_view::npos);
  EXPECT_EQ(misused, 1);
}

}  // namespace
}  // namespace zeran
