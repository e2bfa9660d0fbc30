#include "web/http_server.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/secret.hpp"
#include "web/bind_plan.hpp"
#include "web/reply_headers.hpp"

namespace zeran {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// A message body kept in wiping storage: the request body holds the master
// secret, the reply body may hold a phrase.
struct SecretBody {
  using value_type = SecretText;

  static std::uint64_t size(const value_type& body) { return body.size(); }

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, beast::error_code& ec) {
      if (length)
        body_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*length, kMaxRequestBody)));
      ec = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, beast::error_code& ec) {
      std::size_t total = 0;
      for (auto buffer : beast::buffers_range_ref(buffers)) {
        body_.append(std::string_view(static_cast<const char*>(buffer.data()), buffer.size()));
        total += buffer.size();
      }
      ec = {};
      return total;
    }

    void finish(beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };

  class writer {
   public:
    using const_buffers_type = net::const_buffer;

    template <bool isRequest, class Fields>
    writer(const http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}

    void init(beast::error_code& ec) { ec = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec) {
      ec = {};
      return {{net::const_buffer(body_.data(), body_.size()), false}};
    }

   private:
    const value_type& body_;
  };
};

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

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const RouteTable& routes, const ServerTimeouts& timeouts)
      : stream_(std::move(socket)), routes_(routes), timeouts_(timeouts) {}

  void start() {
    stream_.expires_after(timeouts_.read);
    readHead();
  }

 private:
  void awaitRequest() {
    if (buffer_.size() > 0) {
      stream_.expires_after(timeouts_.read);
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
                              self->stream_.expires_after(self->timeouts_.read);
                              self->readHead();
                            });
  }

  void readHead() {
    parser_.emplace();
    parser_->body_limit(kMaxRequestBody);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
  }

  void onHead(beast::error_code ec) {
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
    if (tooLarge) return refuseBody();
    if (parser_->is_done()) return dispatch();
    if (beast::iequals(head[http::field::expect], "100-continue")) {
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
    for (const Route& route : routes_.exact) {
      if (route.path == path) return route;
    }
    return routes_.fallback;
  }

  void dispatch() {
    parser_.reset();
    // Reallocating gives the storage that held the body back to the wiping
    // allocator; bytes of a next request already received are kept.
    buffer_.shrink_to_fit();
    const Route& route = routeFor(requestPath(request_.target));
    // A handler's own time does not count against the write time-out.
    stream_.expires_never();
    if (!route.slow) {
      HttpReply reply = route.handler(request_);
      request_ = HttpRequest{};
      return writeReply(std::move(reply));
    }
    auto request = std::make_shared<HttpRequest>(std::move(request_));
    request_ = HttpRequest{};
    try {
      std::thread([self = shared_from_this(), request, &route]() mutable {
        auto reply = std::make_shared<HttpReply>(route.handler(*request));
        // The secret is wiped before the reply leaves.
        request.reset();
        net::post(self->stream_.get_executor(),
                  [self, reply] { self->writeReply(std::move(*reply)); });
      }).detach();
    } catch (const std::system_error&) {
      keepAlive_ = false;
      writeReply(plainTextError(503, "Service Unavailable"));
    }
  }

  void writeReply(HttpReply reply) {
    response_ = std::make_shared<Response>(static_cast<http::status>(reply.status), version_);
    for (const auto& [name, value] : reply.headers) response_->set(name, value);
    const bool keep = keepAlive_ && !unreadInput_;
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
  const RouteTable& routes_;
  const ServerTimeouts& timeouts_;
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

// Takes each connection with accept4: Android's app sandbox allows only that
// call and kills a program that makes the plain accept (which Asio's acceptor
// and musl's accept() make). Readiness comes from Asio, the connection from
// accept4, already non-blocking and closed on exec.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(net::io_context& io, tcp::acceptor acceptor, const RouteTable& routes,
           const ServerTimeouts& timeouts)
      : io_(io),
        acceptor_(std::move(acceptor)),
        protocol_(acceptor_.local_endpoint().protocol()),
        routes_(routes),
        timeouts_(timeouts),
        retry_(io) {
    // A connection that vanishes between readiness and accept4 must not
    // block the serving thread.
    acceptor_.native_non_blocking(true);
  }

  void accept() {
    acceptor_.async_wait(tcp::acceptor::wait_read,
                         [self = shared_from_this()](beast::error_code ec) { self->take(ec); });
  }

 private:
  void take(beast::error_code ec) {
    if (ec) return retryShortly();
    const int fd =
        ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // Out of descriptors: wait a moment and keep serving. Anything else
      // (nothing waiting after all, a connection that vanished) concerns only
      // that connection.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        return retryShortly();
      }
      return accept();
    }
    tcp::socket socket(io_);
    socket.assign(protocol_, fd, ec);
    if (ec) {
      ::close(fd);
    } else {
      std::make_shared<Session>(std::move(socket), routes_, timeouts_)->start();
    }
    accept();
  }

  void retryShortly() {
    retry_.expires_after(std::chrono::milliseconds(100));
    retry_.async_wait([self = shared_from_this()](beast::error_code) { self->accept(); });
  }

  net::io_context& io_;
  tcp::acceptor acceptor_;
  tcp protocol_;
  const RouteTable& routes_;
  const ServerTimeouts& timeouts_;
  net::steady_timer retry_;
};

std::string lowerFirst(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Result<tcp::endpoint> resolveBindAddress(std::string_view address) {
  const std::string prefix = "listen tcp " + std::string(address) + ": ";
  auto split = splitHostPort(address);
  if (!split) {
    if (address.find(':') == std::string_view::npos) {
      return fail(prefix + "address " + std::string(address) + ": missing port in address");
    }
    return fail(prefix + "address " + std::string(address) + ": invalid address");
  }
  const bool numericPort =
      !split->port.empty() && split->port.find_first_not_of("0123456789") == std::string::npos;
  if (numericPort && (split->port.size() > 5 || std::stoul(split->port) > 65535)) {
    return fail(prefix + "address " + std::string(address) + ": invalid port");
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const char* host = split->host.empty() ? nullptr : split->host.c_str();
  const char* port = split->port.empty() ? "0" : split->port.c_str();
  if (int rc = getaddrinfo(host, port, &hints, &found); rc != 0) {
    return fail(prefix + "lookup " + split->host + ": " + lowerFirst(gai_strerror(rc)));
  }
  // IPv4 first, as for a plain host name most users mean it.
  const addrinfo* chosen = nullptr;
  for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET) {
      chosen = ai;
      break;
    }
    if (chosen == nullptr && ai->ai_family == AF_INET6) chosen = ai;
  }
  if (chosen == nullptr) {
    freeaddrinfo(found);
    return fail(prefix + "no suitable address");
  }
  tcp::endpoint endpoint;
  std::memcpy(endpoint.data(), chosen->ai_addr, chosen->ai_addrlen);
  endpoint.resize(chosen->ai_addrlen);
  freeaddrinfo(found);
  return endpoint;
}

}  // namespace

Error serveHttp(std::string_view bindAddress, const RouteTable& routes,
                const ServerTimeouts& timeouts) {
  auto endpoint = resolveBindAddress(bindAddress);
  if (!endpoint) return endpoint.error();
  const std::string prefix = "listen tcp " + std::string(bindAddress) + ": ";

  net::io_context io(1);
  tcp::acceptor acceptor(io);
  beast::error_code ec;
  acceptor.open(endpoint->protocol(), ec);
  if (ec) return Error(prefix + "socket: " + lowerFirst(ec.message()));
  acceptor.set_option(net::socket_base::reuse_address(true), ec);
  acceptor.bind(*endpoint, ec);
  if (ec) return Error(prefix + "bind: " + lowerFirst(ec.message()));
  acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return Error(prefix + "listen: " + lowerFirst(ec.message()));

  std::make_shared<Listener>(io, std::move(acceptor), routes, timeouts)->accept();
  io.run();
  return Error("server stopped");
}

}  // namespace zeran
