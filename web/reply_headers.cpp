#include "web/reply_headers.hpp"

namespace zeran {

void addCommonHeaders(HttpReply& reply) {
  reply.set("Cache-Control", "no-store");
  reply.set("Referrer-Policy", "no-referrer");
  reply.set("X-Content-Type-Options", "nosniff");
}

HttpReply plainTextError(unsigned status, std::string_view text) {
  HttpReply reply;
  reply.status = status;
  addCommonHeaders(reply);
  reply.set("Content-Type", "text/plain; charset=utf-8");
  reply.body.append(text);
  reply.body.append("\n");
  return reply;
}

HttpReply methodNotAllowed(std::string_view allow) {
  HttpReply reply = plainTextError(405, "Method not allowed");
  reply.set("Allow", allow);
  return reply;
}

}  // namespace zeran
