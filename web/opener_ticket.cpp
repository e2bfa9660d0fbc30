#include "web/opener_ticket.hpp"

#include <array>
#include <cstdint>

#include "engine/crypto.hpp"
#include "engine/hex.hpp"
#include "engine/secret.hpp"
#include "web/access_token.hpp"
#include "web/link_pages.hpp"

namespace zeran {

Result<std::shared_ptr<OpenerTicket>> OpenerTicket::issue(std::chrono::milliseconds lifetime) {
  std::array<std::uint8_t, 32> raw{};
  if (auto err = randomBytes(raw)) return std::unexpected(*err);
  auto ticket = std::make_shared<OpenerTicket>(toHex(raw), Clock::now() + lifetime);
  wipeMemory(raw.data(), raw.size());
  return ticket;
}

OpenerTicket::Use OpenerTicket::redeem(std::string_view presented, Clock::time_point now) {
  if (presented.size() != value_.size() ||
      !constantTimeEquals(asBytes(presented), asBytes(value_))) {
    return Use::wrong;
  }
  const std::lock_guard lock(mutex_);
  if (used_) return Use::reused;
  if (now >= expiry_) return Use::expired;
  used_ = true;
  return Use::opened;
}

std::optional<std::string> presentedTicket(const HttpRequest& request) {
  if (request.method != "GET" || requestPath(request.target) != "/") return std::nullopt;
  return firstQueryValue(request.target, "ticket");
}

HttpHandler pageByTicket(std::shared_ptr<OpenerTicket> ticket, HttpHandler page,
                         HttpHandler guarded, std::function<void()> misused) {
  return [ticket = std::move(ticket), page = std::move(page), guarded = std::move(guarded),
          misused = std::move(misused)](const HttpRequest& request) {
    const auto presented = presentedTicket(request);
    if (!presented) return guarded(request);
    switch (ticket->redeem(*presented)) {
      case OpenerTicket::Use::opened:
        return page(request);
      case OpenerTicket::Use::reused:
        // The page it opened holds a key of its own, which covers no other
        // page: nothing is gained by stopping, and stopping would hand the
        // port to whoever asks.
        misused();
        return linkPage(410, "This link was already used",
                        "It opens the page only once, and it had been opened before: another "
                        "program may have opened it first. The URL that zeran printed in its "
                        "terminal opens a page of its own.");
      case OpenerTicket::Use::expired:
        misused();
        break;
      case OpenerTicket::Use::wrong:
        break;
    }
    return linkPage(410, "This link has expired",
                    "It opens the page only once, within a minute of zeran starting. Open the "
                    "URL that zeran printed in its terminal, or start zeran again and open the "
                    "new URL.");
  };
}

std::optional<HttpReply> screenPageRequest(const HttpRequest& request,
                                           std::string_view accessToken) {
  if (presentedTicket(request)) return std::nullopt;
  return refuseWithoutToken(request, accessToken);
}

}  // namespace zeran
