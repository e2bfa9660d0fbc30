/*
 * Helps handlers read a request and build a reply. `requestPath` and `firstQueryValue` take a raw
 * request target and give a decoded path or query value, using the local `percentDecode`. That
 * decoder gives nothing when an escape is cut short or is not hex. Header lookups and `set` match
 * names without regard to case and act on the first match.
 */
#include "web/http_message.hpp"

#include "web/http_text.hpp"

namespace zeran {
namespace {

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // An escape needs two characters after the '%': for "ab%4" (size 4, i = 2), 2 + 2 >= 4
      // fails.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexDigitValue(text[i + 1]);
      const int lo = hexDigitValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoreCase(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

void HttpReply::set(std::string_view name, std::string_view value) {
  for (auto& [key, existing] : headers) {
    if (equalsIgnoreCase(key, name)) {
      existing = std::string(value);
      return;
    }
  }
  // No header matched, so one is appended with the name as given.
  headers.emplace_back(std::string(name), std::string(value));
}

std::string requestPath(std::string_view target) {
  // An absolute URL with nothing after its authority names the root.
  if (const auto url = splitAbsoluteUrl(target)) target = url->rest.empty() ? "/" : url->rest;
  std::string_view path = target.substr(0, target.find('?'));
  if (auto decoded = percentDecode(path, false)) return *decoded;
  // A path with a bad escape, such as "/a%zz", is returned as sent.
  return std::string(path);
}

std::optional<std::string> firstQueryValue(std::string_view target, std::string_view key) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // The empty pairs of "a&&b" are skipped.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    const auto eq = pair.find('=');
    auto name = percentDecode(pair.substr(0, eq), true);
    if (!name) continue;
    // A pair without '=', such as "flag", gives an empty value, so "?flag" yields "" for key
    // "flag".
    auto value = percentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
    if (!value) continue;
    // The decoded name must equal the key exactly, case included, and the first match wins.
    if (*name == key) return value;
  }
  return std::nullopt;
}

}  // namespace zeran
