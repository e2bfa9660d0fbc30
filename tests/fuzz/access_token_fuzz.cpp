// The token check. The first input line is the request target, the rest the
// X-Access-Token header value. The properties are stated without the query
// parser under test: a request gets in only if the exact token came through
// the header or stands somewhere in the target (read with a plain
// percent-decoding of the whole target); and a target that nowhere names a
// "token" parameter leaves the decision to the header alone.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.hpp"
#include "web/access_token.hpp"
#include "web/http_text.hpp"

namespace {

using zeran::hexDigitValue;

// Every valid %XX escape decoded, '+' as a space, everything else kept.
std::string plainDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
        hexDigitValue(text[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

}  // namespace

namespace {
constexpr std::string_view kAccessToken =
    "5f1d0c6a9e3b47d2a8c4e0b1f7a6d3c2915e8b4a7d0c3f6e2b9a1d4c7e0f3a6b";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  zeran::HttpRequest request;
  request.method = "POST";
  request.target = std::string(input.substr(0, cut));
  const std::string header(cut == std::string_view::npos ? "" : input.substr(cut + 1));
  if (!header.empty()) request.headers.emplace_back("X-Access-Token", header);

  const bool allowed = zeran::hasValidToken(request, kAccessToken);
  const std::string target = plainDecode(request.target);
  if (allowed) {
    FUZZ_CHECK(header == kAccessToken || target.find(kAccessToken) != std::string::npos);
  }
  if (target.find("token") == std::string::npos) {
    FUZZ_CHECK(allowed == (header == kAccessToken));
  }
  return 0;
}
