// The token check. The first input line is the request target, the rest the
// X-Access-Token header value. A request gets in only with the exact token:
// through the header when the query carries none, and never when the query
// carries anything else.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.hpp"
#include "web/access_token.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    zeran::accessToken = "5f1d0c6a9e3b47d2a8c4e0b1f7a6d3c2915e8b4a7d0c3f6e2b9a1d4c7e0f3a6b";
    return true;
  }();
  (void)ready;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  zeran::HttpRequest request;
  request.method = "POST";
  request.target = std::string(input.substr(0, cut));
  const std::string header(cut == std::string_view::npos ? "" : input.substr(cut + 1));
  if (!header.empty()) request.headers.emplace_back("X-Access-Token", header);

  const bool allowed = zeran::hasValidToken(request);
  const auto query = zeran::firstQueryValue(request.target, "token");
  if (query && !query->empty()) {
    FUZZ_CHECK(allowed == (*query == zeran::accessToken));
  } else {
    FUZZ_CHECK(allowed == (header == zeran::accessToken));
  }
  return 0;
}
