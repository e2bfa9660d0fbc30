#include "web/link_pages.hpp"

#include <string>

#include "web/http_text.hpp"
#include "web/reply_headers.hpp"

namespace zeran {
namespace {

// Nothing but inline style: no script, font, image or request.
constexpr std::string_view kLinkPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace

bool isNavigation(const HttpRequest& request) {
  if (auto mode = request.header("Sec-Fetch-Mode"); mode && containsIgnoreCase(*mode, "navigate")) {
    return true;
  }
  auto accept = request.header("Accept");
  return accept && containsIgnoreCase(*accept, "text/html");
}

HttpReply linkPage(unsigned status, std::string_view heading, std::string_view explanation) {
  HttpReply reply;
  reply.status = status;
  addCommonHeaders(reply);
  reply.set("Content-Type", "text/html; charset=utf-8");
  reply.set("Content-Security-Policy", kLinkPagePolicy);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n<title>ZERAN · ";
  page.append(heading);
  page.append(
      "</title>\n<style>\n"
      "body { margin: 0; min-height: 100vh; display: flex; align-items: center; "
      "justify-content: center; background: #0d0f14; color: #f0f2f5; "
      "font-family: sans-serif; }\n"
      "main { max-width: 520px; margin: 16px; padding: 24px; background: #151820; "
      "border: 1px solid rgba(255, 255, 255, 0.07); border-radius: 14px; }\n"
      "h1 { margin: 0 0 12px; font-size: 20px; color: #e8ff57; }\n"
      "p { margin: 0; line-height: 1.5; color: #8a90a0; }\n"
      "</style>\n</head>\n<body>\n<main>\n<h1>");
  page.append(heading);
  page.append("</h1>\n<p>");
  page.append(explanation);
  page.append("</p>\n</main>\n</body>\n</html>\n");
  reply.body.append(page);
  return reply;
}

HttpReply pageCannotBeReloaded() {
  // What a reload sees (the page drops the token from its address as it
  // loads), and a tab the browser discarded and loads again.
  return linkPage(401, "This page cannot be reloaded",
                  "Its access key lives only in the open page, so a reload or a tab the browser "
                  "closed to save memory cannot open it. To open it again, open the URL with the "
                  "token that zeran printed in its terminal; if zeran has stopped, start it again "
                  "and open the new URL.");
}

HttpReply linkExpiredPage() {
  return linkPage(401, "This link has expired",
                  "It carries the access key of an earlier run of zeran, which no longer opens "
                  "the page. Open the URL with the token that zeran printed in its terminal now; "
                  "if zeran has stopped, start it again and open the new URL.");
}

}  // namespace zeran
