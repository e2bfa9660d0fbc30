#include "web/reply_headers.hpp"

#include <utility>

namespace zeran {

void addCommonHeaders(HttpReply& reply) {
  reply.set("Cache-Control", "no-store");
  reply.set("Referrer-Policy", "no-referrer");
  reply.set("X-Content-Type-Options", "nosniff");
}

HttpReply plainTextReply(unsigned status, SecretText body) {
  HttpReply reply;
  reply.status = status;
  addCommonHeaders(reply);
  reply.set("Content-Type", "text/plain; charset=utf-8");
  reply.body = std::move(body);
  return reply;
}

HttpReply plainTextError(unsigned status, std::string_view text) {
  SecretText body;
  body.append(text);
  body.append("\n");
  return plainTextReply(status, std::move(body));
}

HttpReply methodNotAllowed(std::string_view allow) {
  HttpReply reply = plainTextError(405, "Method not allowed");
  reply.set("Allow", allow);
  return reply;
}

}  // namespace zeran
