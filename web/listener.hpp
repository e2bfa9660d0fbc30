#pragma once
// The listening sockets of the web server: a bind address ("host:port", a
// name or a literal address) resolved to the sockets that serve it and to
// what the banner says of them.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "web/http_server.hpp"

namespace zeran {

// Opens the sockets for `bindAddress` into `acceptors` (emptied first), as
// HttpServer::listen describes; on an error none stays open.
Result<Listening> openListeners(boost::asio::io_context& io, std::string_view bindAddress,
                                std::vector<boost::asio::ip::tcp::acceptor>& acceptors);

}  // namespace zeran
