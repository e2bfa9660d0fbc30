#include "web/web_response.hpp"

#include <gtest/gtest.h>

namespace zeran {
namespace {

TEST(EncodeWebResponse, CompactLineInFixedOrder) {
  struct Case {
    bool success;
    std::string result;
    std::string error;
    std::string want;
  };
  const Case cases[] = {
      {true, "", "", "{\"success\":true}\n"},
      {false, "", "Unauthorized", "{\"success\":false,\"error\":\"Unauthorized\"}\n"},
      {true, "abandon ability able", "",
       "{\"success\":true,\"result\":\"abandon ability able\"}\n"},
      {false, "r", "e", "{\"success\":false,\"result\":\"r\",\"error\":\"e\"}\n"},
      // HTML-safe: nothing in a reply can be read as markup.
      {false, "", "<script>&\"\\",
       R"({"success":false,"error":"\u003cscript\u003e\u0026\"\\"})"
       "\n"},
      {false, "", "a\nb\tc\x01",
       R"({"success":false,"error":"a\nb\tc\u0001"})"
       "\n"},
      {false, "", "\xE2\x80\xA8\xE2\x80\xA9",
       R"({"success":false,"error":"\u2028\u2029"})"
       "\n"},
      {false, "", "ok \xC3\xA9 bad \xFF",
       R"({"success":false,"error":"ok )"
       "\xC3\xA9"
       R"( bad \ufffd"})"
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    WebResponse response;
    response.Success = c.success;
    response.Result = SecretText(c.result);
    response.Error = c.error;
    EXPECT_EQ(encodeWebResponse(response).view(), c.want);
  }
}

}  // namespace
}  // namespace zeran
