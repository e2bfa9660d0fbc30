#include "web/http_server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/secret.hpp"
#include "web/http_text.hpp"
#include "web/listener.hpp"
#include "web/reply_headers.hpp"
#include "web/request_checks.hpp"
#include "web/secret_body.hpp"
#include "web/worker_pool.hpp"

namespace zeran {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

using Buffer = beast::basic_flat_buffer<WipingAllocator<char>>;
using Parser = http::request_parser<SecretBody>;
using Response = http::response<SecretBody>;

// After a reply that leaves request bytes unread, the connection is closed
// only once the client stops sending (or after this much), so that the
// close does not reset the connection before the client has read the reply.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = 1 << 20;

bool isParseError(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

class Session;

// What every session shares; it outlives them all.
struct Serving {
  Serving(const RouteTable& routeTable, const ServerLimits& serverLimits)
      : routes(routeTable), limits(serverLimits), timeouts(limits.timeouts) {}

  const RouteTable& routes;
  const ServerLimits limits;
  const ServerTimeouts& timeouts;
  bool loopbackOnly = true;
  std::vector<std::string> otherLoopbackHosts;
  std::atomic<std::size_t> connections{0};
  std::unique_ptr<WorkerPool> pool;
  // Open connections by the client they count against, oldest first; the
  // empty name holds those that have not sent the token yet. A session may
  // end on a worker thread, hence the lock.
  std::mutex clientsMutex;
  std::map<std::string, std::list<std::weak_ptr<Session>>> byClient;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Serving& serving)
      : stream_(std::move(socket)), serving_(serving), timeouts_(serving.timeouts) {
    ++serving_.connections;
    beast::error_code ec;
    port_ = stream_.socket().local_endpoint(ec).port();
  }
  ~Session() {
    unlist();
    --serving_.connections;
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start() {
    {
      const std::lock_guard lock(serving_.clientsMutex);
      list(std::string());
    }
    stream_.expires_after(requestTimeout());
    readHead();
  }

  // Closes the connection to make room for a new one; whatever it was
  // waiting for ends with an error and the session goes away. A request a
  // worker is running still finishes there, and its reply finds the
  // connection closed. Runs on the I/O thread, like every use of the socket.
  void evict() {
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }

  // Takes the oldest connection without the token off the list; empty when
  // every open connection has sent it.
  static std::shared_ptr<Session> oldestUntrusted(Serving& serving) {
    const std::lock_guard lock(serving.clientsMutex);
    return takeOldest(serving, std::string(), nullptr, false);
  }

 private:
  void awaitRequest() {
    inRequest_ = false;
    if (buffer_.size() > 0) {
      stream_.expires_after(requestTimeout());
      readHead();
      return;
    }
    // Give the old storage back (the allocator wipes it) while idle.
    buffer_.shrink_to_fit();
    stream_.expires_after(timeouts_.idle);
    stream_.async_read_some(buffer_.prepare(1024),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->close();
                              self->buffer_.commit(n);
                              self->stream_.expires_after(self->requestTimeout());
                              self->readHead();
                            });
  }

  std::chrono::milliseconds requestTimeout() const {
    return trusted_ ? timeouts_.read : std::min(timeouts_.read, timeouts_.untrustedRead);
  }

  void unlist() {
    const std::lock_guard lock(serving_.clientsMutex);
    delist();
  }

  // The next three under serving_.clientsMutex.
  void list(const std::string& client) {
    auto& sessions = serving_.byClient[client];
    entry_ = sessions.insert(sessions.end(), weak_from_this());
    client_ = client;
    listed_ = true;
  }

  void delist() {
    if (!listed_) return;
    const auto at = serving_.byClient.find(client_);
    at->second.erase(entry_);
    if (at->second.empty()) serving_.byClient.erase(at);
    listed_ = false;
  }

  // The oldest open connection of `client` other than `keep`, off its list;
  // with `idleOnly`, only one that is between requests.
  static std::shared_ptr<Session> takeOldest(Serving& serving, const std::string& client,
                                             const Session* keep, bool idleOnly) {
    const auto at = serving.byClient.find(client);
    if (at == serving.byClient.end()) return nullptr;
    for (const std::weak_ptr<Session>& entry : at->second) {
      std::shared_ptr<Session> oldest = entry.lock();
      if (!oldest || oldest.get() == keep || (idleOnly && oldest->inRequest_)) continue;
      oldest->delist();
      return oldest;
    }
    return nullptr;
  }

  // From now on this connection counts against `client` (as its newest).
  // Past the client's share its oldest idle connection makes room, so one
  // client cannot hold the connections every other one needs; when every
  // one of them is in a request, false: this request is turned away, and no
  // request under way is cut off.
  bool countAgainst(const std::string& client) {
    std::shared_ptr<Session> evicted;
    {
      const std::lock_guard lock(serving_.clientsMutex);
      if (!(listed_ && client_ == client)) {
        delist();
        list(client);
      }
      if (serving_.byClient[client].size() > serving_.limits.maxConnectionsPerClient) {
        evicted = takeOldest(serving_, client, this, true);
        if (!evicted) return false;
      }
    }
    if (evicted) evicted->evict();
    return true;
  }

  void readHead() {
    parser_.emplace();
    parser_->body_limit(kMaxRequestBody);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
  }

  void onHead(beast::error_code ec) {
    inRequest_ = true;
    // A declared length above the limit fails here, with the head complete.
    const bool tooLarge = ec == http::error::body_limit;
    if (ec && !tooLarge) return failRequest(ec);
    const auto& head = parser_->get();
    request_ = HttpRequest{};
    request_.method = std::string(head.method_string());
    request_.target = std::string(head.target());
    for (const auto& field : head) {
      request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    version_ = head.version();
    keepAlive_ = head.keep_alive();
    isHead_ = head.method() == http::verb::head;
    if (serving_.routes.client) {
      request_.client = serving_.routes.client(request_);
      if (!request_.client.empty()) {
        if (!countAgainst(request_.client)) return refuseHead(serving_.routes.busy());
        if (!trusted_) {
          trusted_ = true;
          // The body may take the time a trusted request is given.
          stream_.expires_after(timeouts_.read);
        }
      }
    }
    if (headRefused(request_,
                    {version_, serving_.loopbackOnly, port_, serving_.otherLoopbackHosts})) {
      return refuseHead(plainTextError(400, "Bad Request"));
    }
    route_ = &routeFor(requestPath(request_.target));
    if (route_->screen) {
      if (auto refusal = route_->screen(request_)) return refuseHead(std::move(*refusal));
    }
    if (tooLarge) return refuseBody();
    if (parser_->is_done()) return dispatch();
    const auto expect = head[http::field::expect];
    if (equalsIgnoreCase(std::string_view(expect.data(), expect.size()), "100-continue")) {
      auto interim =
          std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
      http::async_write(stream_, *interim,
                        [self = shared_from_this(), interim](beast::error_code wec, std::size_t) {
                          if (wec) return self->close();
                          self->readBody();
                        });
      return;
    }
    readBody();
  }

  void readBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec == http::error::body_limit) return self->refuseBody();
                       if (ec) return self->failRequest(ec);
                       self->request_.body = std::move(self->parser_->get().body());
                       self->dispatch();
                     });
  }

  // Answered from the head alone; whatever the client sends after it is
  // never read as a request.
  void refuseHead(HttpReply reply) {
    parser_.reset();
    request_ = HttpRequest{};
    keepAlive_ = false;
    unreadInput_ = true;
    writeReply(std::move(reply));
  }

  // The body is over the limit: the handler sees the request without it, and
  // the connection closes after the reply since the rest was never read.
  void refuseBody() {
    request_.bodyTooLarge = true;
    unreadInput_ = true;
    dispatch();
  }

  void failRequest(beast::error_code ec) {
    if (!isParseError(ec)) return close();
    keepAlive_ = false;
    unreadInput_ = true;
    isHead_ = false;
    version_ = 11;
    if (ec == http::error::header_limit) {
      writeReply(plainTextError(431, "Request Header Fields Too Large"));
    } else {
      writeReply(plainTextError(400, "Bad Request"));
    }
  }

  const Route& routeFor(const std::string& path) const {
    for (const Route& route : serving_.routes.exact) {
      if (route.path == path) return route;
    }
    return serving_.routes.fallback;
  }

  void dispatch() {
    parser_.reset();
    // Reallocating gives the storage that held the body back to the wiping
    // allocator; bytes of a next request already received are kept.
    buffer_.shrink_to_fit();
    const Route& route = *route_;
    // The read's timer stops here; the write's starts only when the reply is
    // ready (writeReply), so a handler's own time counts against neither.
    stream_.expires_never();
    if (!route.slow) {
      HttpReply reply = route.handler(request_);
      request_ = HttpRequest{};
      return writeReply(std::move(reply));
    }
    auto request = std::make_shared<HttpRequest>(std::move(request_));
    request_ = HttpRequest{};
    std::function<void()> job = [self = shared_from_this(), request, &route]() mutable {
      auto reply = std::make_shared<HttpReply>(route.handler(*request));
      // The secret is wiped before the reply leaves.
      request.reset();
      net::post(self->stream_.get_executor(),
                [self, reply] { self->writeReply(std::move(*reply)); });
    };
    if (!serving_.pool->trySubmit(job)) {
      // The job was left untouched: the request is still in it.
      writeReply(route.busy ? route.busy(*request) : serving_.routes.busy());
    }
  }

  void writeReply(HttpReply reply) {
    response_ = std::make_shared<Response>(static_cast<http::status>(reply.status), version_);
    for (const auto& [name, value] : reply.headers) response_->set(name, value);
    // A connection without the token gets one reply: it cannot hold a
    // place by sending a public request now and then.
    const bool keep = keepAlive_ && !unreadInput_ && trusted_;
    response_->keep_alive(keep);
    if (isHead_) {
      response_->content_length(reply.body.size());
    } else {
      response_->body() = std::move(reply.body);
      response_->prepare_payload();
    }
    stream_.expires_after(timeouts_.write);
    http::async_write(stream_, *response_,
                      [self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
                        self->response_.reset();
                        // Answered: from here on (lingering included) the
                        // connection may make room for another of its client.
                        self->inRequest_ = false;
                        if (ec) return self->close();
                        if (keep) return self->awaitRequest();
                        if (self->unreadInput_) return self->linger();
                        self->close();
                      });
  }

  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(discard_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ >= kLingerBytes) return self->close();
                              self->drain();
                            });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  Serving& serving_;
  const ServerTimeouts& timeouts_;
  std::uint16_t port_ = 0;
  const Route* route_ = nullptr;
  bool trusted_ = false;
  // From a request head until its reply is written; only the I/O thread
  // reads or writes it.
  bool inRequest_ = false;
  // The client this connection counts against and its place in
  // serving_.byClient while listed_; all three under its lock.
  std::string client_;
  std::list<std::weak_ptr<Session>>::iterator entry_;
  bool listed_ = false;
  Buffer buffer_;
  std::optional<Parser> parser_;
  HttpRequest request_;
  std::shared_ptr<Response> response_;
  unsigned version_ = 11;
  bool keepAlive_ = false;
  bool isHead_ = false;
  bool unreadInput_ = false;
  std::array<char, 4096> discard_{};
  std::size_t drained_ = 0;
};

// Accepts with accept4 on a ready listening socket rather than through the
// accept call of the I/O library: some platforms' system-call filters (an
// Android app's among them) allow only accept4.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(net::io_context& io, tcp::acceptor& acceptor, Serving& serving)
      : io_(io), acceptor_(acceptor), serving_(serving), retry_(io) {}

  void accept() {
    acceptor_.async_wait(tcp::acceptor::wait_read,
                         [self = shared_from_this()](beast::error_code ec) {
                           if (ec == net::error::operation_aborted) return;
                           if (ec) return self->retryLater();
                           self->acceptPending();
                         });
  }

 private:
  void acceptPending() {
    // A bounded batch, so that a flood of connections cannot hold the I/O
    // thread away from the sessions already open.
    for (int i = 0; i < 64; ++i) {
      const int fd =
          ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors or memory: wait a moment and keep serving.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          return retryLater();
        }
        // Nothing pending (or a connection that vanished): wait again.
        return accept();
      }
      startSession(fd);
    }
    net::post(io_, [self = shared_from_this()] { self->acceptPending(); });
  }

  void startSession(int fd) {
    // At the cap the oldest connection without the token makes room, so
    // that idle connections of other programs cannot lock the user out;
    // when there is none, a new connection costs nothing but the accept.
    if (serving_.connections >= serving_.limits.maxConnections) {
      auto oldest = Session::oldestUntrusted(serving_);
      if (!oldest) {
        ::close(fd);
        return;
      }
      oldest->evict();
    }
    beast::error_code ec;
    tcp::socket socket(io_);
    socket.assign(acceptor_.local_endpoint(ec).protocol(), fd, ec);
    if (ec) {
      ::close(fd);
      return;
    }
    std::make_shared<Session>(std::move(socket), serving_)->start();
  }

  void retryLater() {
    retry_.expires_after(std::chrono::milliseconds(100));
    retry_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec != net::error::operation_aborted) self->accept();
    });
  }

  net::io_context& io_;
  tcp::acceptor& acceptor_;
  Serving& serving_;
  net::steady_timer retry_;
};

}  // namespace

// Torn down in this order: the pool (its queued jobs dropped, the running
// ones finished, their replies posted to the I/O context), the listeners,
// the I/O context with every session still open, and last what the
// sessions share.
struct HttpServer::State {
  State(const RouteTable& routes, const ServerLimits& limits) : serving(routes, limits) {}

  Serving serving;
  net::io_context io{1};
  std::vector<tcp::acceptor> acceptors;
};

HttpServer::HttpServer(const RouteTable& routes, const ServerLimits& limits)
    : state_(std::make_unique<State>(routes, limits)) {}

HttpServer::~HttpServer() { state_->serving.pool.reset(); }

Result<Listening> HttpServer::listen(std::string_view bindAddress) {
  auto listening = openListeners(state_->io, bindAddress, state_->acceptors);
  if (!listening) return listening;
  Serving& serving = state_->serving;
  serving.loopbackOnly = !listening->external;
  serving.otherLoopbackHosts.clear();
  // A loopback address other than the usual two is answered by its own name.
  if (!listening->external && !listening->loopback) {
    serving.otherLoopbackHosts.push_back(listening->boundHost);
  }
  return listening;
}

void HttpServer::run() {
  Serving& serving = state_->serving;
  serving.pool = std::make_unique<WorkerPool>(serving.limits.workers, serving.limits.maxQueued);
  for (tcp::acceptor& acceptor : state_->acceptors) {
    std::make_shared<Listener>(state_->io, acceptor, serving)->accept();
  }
  state_->io.run();
}

void HttpServer::stop() { state_->io.stop(); }

}  // namespace zeran
