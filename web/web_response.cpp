/*
 * Builds the JSON replies of the web endpoints: appendJsonString escapes one string,
 * encodeWebResponse assembles the object around it, and encodeWebError and webErrorReply wrap an
 * error text first into that object, then into an HTTP reply with the common headers.
 */
#include "web/web_response.hpp"

#include "engine/hex.hpp"
#include "engine/unicode.hpp"
#include "web/reply_headers.hpp"

namespace zeran {

void appendJsonString(SecretText& out, std::string_view text) {
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    // ASCII bytes are handled one at a time; from 0x80 up, decodeUtf8 reads a whole sequence and
    // reports its byte length in `length`.
    if (c < 0x80) {
      ++pos;
      if (c == '"' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
      } else if (c == '\n') {
        out.append("\\n");
      } else if (c == '\r') {
        out.append("\\r");
      } else if (c == '\t') {
        out.append("\\t");
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        out.append("\\u00");
        appendHexByte(out, c);
      } else {
        out.push_back(static_cast<char>(c));
      }
      continue;
    }
    std::size_t length = 0;
    const char32_t cp = decodeUtf8(text, pos, length);
    // U+FFFD with length 1 marks a byte that was not valid UTF-8; a real U+FFFD sent as three
    // bytes is copied unchanged below.
    if (cp == U'\uFFFD' && length == 1) {
      out.append("\\ufffd");
    } else if (cp == U'\u2028') {
      out.append("\\u2028");
    } else if (cp == U'\u2029') {
      out.append("\\u2029");
    } else {
      // Valid sequences are copied as the bytes sent, not re-encoded.
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  out.push_back('"');
}

SecretText encodeWebResponse(const WebResponse& response) {
  SecretText out;
  // 32 covers the fixed names and punctuation; escaping may still grow the text.
  out.reserve(32 + response.Result.size() + response.Error.size());
  out.append(response.Success ? "{\"success\":true" : "{\"success\":false");
  if (!response.Result.empty()) {
    out.append(",\"result\":");
    appendJsonString(out, response.Result.view());
  }
  if (!response.Error.empty()) {
    out.append(",\"error\":");
    appendJsonString(out, response.Error);
  }
  out.append("}\n");
  return out;
}

SecretText encodeWebError(std::string_view error) {
  WebResponse response;
  response.Error = std::string(error);
  return encodeWebResponse(response);
}

HttpReply webErrorReply(unsigned status, std::string_view error) {
  HttpReply reply;
  reply.status = status;
  addCommonHeaders(reply);
  reply.set("Content-Type", "application/json");
  reply.body = encodeWebError(error);
  return reply;
}

}  // namespace zeran
