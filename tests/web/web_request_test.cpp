#include "web/web_request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zeran {
namespace {

struct DecodeCase {
  std::string body;
  bool ok;
  std::string secret = "";
  std::string passphrase = "";
  int mode = 0;
  int wordCount = 0;
};

TEST(DecodeWebRequest, AcceptsObjectsAndNull) {
  const DecodeCase cases[] = {
      {R"({"secret":"s3cret!!","passphrase":"p","mode":1,"wordCount":24})", true, "s3cret!!", "p",
       1, 24},
      {"{}", true},
      {"null", true},
      {" \t\r\n null", true},
      // Only the first value counts; whatever follows is ignored.
      {"null garbage", true},
      {R"({"mode":1} {"mode":2})", true, "", "", 1},
      {R"({"mode":1}])", true, "", "", 1},
      // Member names match without regard to letter case.
      {R"({"SECRET":"a","PassPhrase":"b","MODE":1,"WORDCOUNT":9})", true, "a", "b", 1, 9},
      {R"({"Secret":"a","wordcount":12})", true, "a", "", 0, 12},
      // Unicode case folding: LATIN SMALL LETTER LONG S folds to "s".
      {"{\"\xC5\xBF"
       "ecret\":\"x\",\"PA\xC5\xBF\xC5\xBF"
       "phrase\":\"y\"}",
       true, "x", "y"},
      // Escaped names are decoded before matching.
      {R"({"\u0073ecret":"esc"})", true, "esc"},
      // The later duplicate wins; null keeps what is there.
      {R"({"secret":"first","secret":"second"})", true, "second"},
      {R"({"mode":1,"mode":null,"secret":null})", true, "", "", 1},
      // Unknown members are ignored whatever their value.
      {R"({"other":{"a":[1,2.5e-3,{"b":null}],"c":true},"list":[],"o":{},"secret":"k"})", true,
       "k"},
      // 32-bit bounds.
      {R"({"mode":2147483647,"wordCount":-2147483648})", true, "", "", 2147483647, -2147483647 - 1},
      {R"({"wordCount":-0})", true},
      // Spaces inside the secret are kept.
      {R"({"secret":"  padded secret  "})", true, "  padded secret  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto got = decodeWebRequest(c.body);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->Secret.view(), c.secret);
    EXPECT_EQ(got->Passphrase.view(), c.passphrase);
    EXPECT_EQ(got->Mode, c.mode);
    EXPECT_EQ(got->WordCount, c.wordCount);
  }
}

TEST(DecodeWebRequest, RefusesWhatIsNotARequest) {
  const std::string bodies[] = {
      "",
      "   ",
      "[]",
      R"(["secret"])",
      R"("secret")",
      "42",
      "true",
      "nul",
      "{",
      R"({"secret":"a")",
      R"({"secret":"a",})",
      R"({"secret" "a"})",
      R"({secret:"a"})",
      R"({"secret":'a'})",
      R"({"other":[1,}})",
      R"({"other":01})",
      R"({"other":1.})",
      R"({"other":tru})",
      R"({"secret":"bad \x escape"})",
      R"({"secret":"\u12"})",
      "{\"secret\":\"raw \x01 control\"}",
      "{\"secret\":\"unterminated}",
      // Wrong types.
      R"({"mode":"1"})",
      R"({"mode":1.0})",
      R"({"mode":1e2})",
      R"({"mode":true})",
      R"({"mode":[1]})",
      R"({"wordCount":2147483648})",
      R"({"wordCount":-2147483649})",
      R"({"wordCount":99999999999999999999999})",
      R"({"secret":5})",
      R"({"secret":true})",
      R"({"passphrase":["a"]})",
      R"({"passphrase":{}})",
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(decodeWebRequest(body).has_value());
  }
}

TEST(DecodeWebRequest, NestingBeyondTenThousandLevelsIsRefusedNotFollowed) {
  // Levels counted with the body's own object: 10,000 are accepted, as by
  // common JSON decoders, one more is not.
  const auto nested = [](std::size_t arrays) {
    return R"({"x":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  EXPECT_TRUE(decodeWebRequest(nested(9999)).has_value());
  EXPECT_FALSE(decodeWebRequest(nested(10000)).has_value());
  EXPECT_FALSE(decodeWebRequest(nested(200000)).has_value());
  const std::string objects = R"({"x":)" + [] {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += R"({"y":)";
    return text + "0" + std::string(10000, '}');
  }() + "}";
  EXPECT_FALSE(decodeWebRequest(objects).has_value());
}

TEST(DecodeWebRequest, StringEscapes) {
  struct Case {
    std::string body;
    std::string secret;
  };
  const Case cases[] = {
      {R"({"secret":"q\"b\\s\/n\nt\tr\rb\bf\f"})", "q\"b\\s/n\nt\tr\rb\bf\f"},
      {R"({"secret":"\u00e9\u20AC"})", "\xC3\xA9\xE2\x82\xAC"},
      // A surrogate pair is one code point.
      {R"({"secret":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
      // Raw UTF-8 is kept as sent, U+FFFD itself included.
      {"{\"secret\":\"caf\xC3\xA9\"}", "caf\xC3\xA9"},
      {"{\"secret\":\"\xEF\xBF\xBD\"}", "\xEF\xBF\xBD"},
      // Invalid text in a member that is passed over does not matter.
      {"{\"secret\":\"abcdefgh\",\"note\":\"\xFF\\ud800\"}", "abcdefgh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto got = decodeWebRequest(c.body);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->Secret.view(), c.secret);
  }
}

// No byte is replaced: text that is not UTF-8 is refused by name, so no
// request derives from bytes other than those sent.
TEST(DecodeWebRequest, RefusesSecretsAndPassphrasesThatAreNotUtf8) {
  const std::string bad[] = {
      "correct horse \xFF\xFE battery",
      "a\xFF"
      "b",
      "\xED\xA0\x80",     // a surrogate written as UTF-8
      "\xE2\x82",         // cut short
      "\xC0\xAF",         // overlong
      R"(\ud800x)",       // a lone high surrogate
      R"(\udc00)",        // a lone low surrogate
      R"(\ud800\u0041)",  // a high surrogate without its low half
      R"(\ude00\ud83d)",  // the halves the wrong way round
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    auto secret = decodeWebRequest("{\"secret\":\"" + text + "\"}");
    ASSERT_FALSE(secret.has_value());
    EXPECT_EQ(secret.error().message(), kSecretNotUtf8);
    auto passphrase = decodeWebRequest("{\"secret\":\"abcdefgh\",\"passphrase\":\"" + text + "\"}");
    ASSERT_FALSE(passphrase.has_value());
    EXPECT_EQ(passphrase.error().message(), kPassphraseNotUtf8);
  }
  // The value kept decides: a later valid duplicate wins, null keeps the last.
  EXPECT_TRUE(decodeWebRequest("{\"secret\":\"\xFF\",\"secret\":\"abcdefgh\"}").has_value());
  EXPECT_FALSE(decodeWebRequest("{\"secret\":\"\xFF\",\"secret\":null}").has_value());
  // Malformed JSON is still malformed JSON.
  auto broken = decodeWebRequest("{\"secret\":\"\xFF\"");
  ASSERT_FALSE(broken.has_value());
  EXPECT_NE(broken.error().message(), kSecretNotUtf8);
}

}  // namespace
}  // namespace zeran
