/*
 * A Boost.Beast body type whose value is a SecretText. When a request is read, the reader appends
 * each buffer Beast hands it to the body. When a reply is written, the writer hands out the whole
 * body as one buffer. Both keep only a reference to the message's body, so the message must
 * outlive them.
 */
#pragma once
// The body type the HTTP layer reads requests into and writes replies from.
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/secret.hpp"
#include "web/http_message.hpp"

namespace zeran {

// A message body kept in wiping storage: the request body holds the master
// secret, the reply body may hold a phrase.
struct SecretBody {
  using value_type = SecretText;

  // This is the length Beast uses for the Content-Length of the outgoing message.
  static std::uint64_t size(const value_type& body) { return body.size(); }

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec) {
      // The space reserved is capped at kMaxRequestBody, so a large announced Content-Length
      // cannot by itself reserve a large block.
      if (length)
        body_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*length, kMaxRequestBody)));
      ec = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
      std::size_t total = 0;
      // Appends every buffer in order and reports each byte as consumed, so Beast never hands the
      // same bytes over twice.
      for (auto buffer : boost::beast::buffers_range_ref(buffers)) {
        body_.append(std::string_view(static_cast<const char*>(buffer.data()), buffer.size()));
        total += buffer.size();
      }
      ec = {};
      return total;
    }

    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body)
        : body_(body) {}

    void init(boost::beast::error_code& ec) { ec = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      ec = {};
      // False tells Beast that no buffer follows this one.
      return {{boost::asio::const_buffer(body_.data(), body_.size()), false}};
    }

   private:
    const value_type& body_;
  };
};

}  // namespace zeran
