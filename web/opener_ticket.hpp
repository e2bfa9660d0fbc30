#pragma once
// The one-time link the server hands to the browser it starts. A command
// line is readable by every local user for as long as the browser runs, so
// it carries a ticket instead of the token: the first GET "/?ticket=K"
// within a short time gets the page (which holds the token in memory only);
// after that the ticket is worth nothing. When a used ticket comes back,
// someone else may have opened the link first: the server says so on its
// terminal and keeps serving, since every page has a key of its own.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "web/http_message.hpp"

namespace zeran {

// Long enough for a phone to start its browser cold, or for the user to
// pick one from the system's chooser; short enough that a link the browser
// never opened is soon worthless.
inline constexpr std::chrono::milliseconds kOpenerTicketLifetime = std::chrono::seconds(60);

class OpenerTicket {
 public:
  enum class Use { opened, expired, reused, wrong };
  using Clock = std::chrono::steady_clock;

  OpenerTicket(std::string value, Clock::time_point expiry)
      : value_(std::move(value)), expiry_(expiry) {}

  // 32 bytes of the random source as 64 lower-case hex characters, valid
  // for `lifetime` from now.
  static Result<std::shared_ptr<OpenerTicket>> issue(std::chrono::milliseconds lifetime);

  const std::string& value() const { return value_; }

  // What presenting `presented` at `now` means: the first use of the right
  // value in time opens the page; the right value again is a reuse, late
  // an expiry; anything else is wrong. Compared in constant time.
  Use redeem(std::string_view presented, Clock::time_point now = Clock::now());

 private:
  const std::string value_;
  const Clock::time_point expiry_;
  std::mutex mutex_;
  bool used_ = false;
};

// The ticket a request presents: GET "/" with the query parameter "ticket".
std::optional<std::string> presentedTicket(const HttpRequest& request);

// The route handler for "/" and every other path. A request with a ticket
// gets `page` on the ticket's first use, else a short page (410); the right
// ticket used again or too late also calls `misused`. Every other request
// goes to `guarded` (the token guard around the page).
HttpHandler pageByTicket(std::shared_ptr<OpenerTicket> ticket, HttpHandler page,
                         HttpHandler guarded, std::function<void()> misused);

// The head check of that route: a request with a ticket passes to the
// handler; every other one must carry the token.
std::optional<HttpReply> screenPageRequest(const HttpRequest& request,
                                           std::string_view accessToken);

}  // namespace zeran
