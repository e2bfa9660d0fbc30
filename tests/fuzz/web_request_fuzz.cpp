// The JSON request decoder. A request it accepts, written back with the
// server's own JSON string encoder, decodes to the same field values; the
// texts it hands on are valid UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/unicode.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "web/web_request.hpp"
#include "web/web_response.hpp"

namespace {

bool validUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 0;
    char32_t c = zeran::decodeUtf8(text, pos, length);
    if (c == 0xFFFD && text.substr(pos, 3) != "\xEF\xBF\xBD") return false;
    pos += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto decoded = zeran::decodeWebRequest(body);
  if (!decoded) return 0;
  FUZZ_CHECK(validUtf8(decoded->Secret.view()));
  FUZZ_CHECK(validUtf8(decoded->Passphrase.view()));

  zeran::SecretText again;
  again.append("{\"secret\":");
  zeran::appendJsonString(again, decoded->Secret.view());
  again.append(",\"PASSPHRASE\":");
  zeran::appendJsonString(again, decoded->Passphrase.view());
  again.append(",\"mode\":" + std::to_string(decoded->Mode));
  again.append(",\"wordCount\":" + std::to_string(decoded->WordCount) + "}");
  auto round = zeran::decodeWebRequest(again.view());
  FUZZ_CHECK(round.has_value());
  FUZZ_CHECK(round->Secret.view() == decoded->Secret.view());
  FUZZ_CHECK(round->Passphrase.view() == decoded->Passphrase.view());
  FUZZ_CHECK(round->Mode == decoded->Mode);
  FUZZ_CHECK(round->WordCount == decoded->WordCount);
  return 0;
}
