#include "web/web_request.hpp"

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unicode.hpp"
#include "web/http_text.hpp"

namespace zeran {
namespace {

// The one-letter escapes of a JSON string and the characters they stand for.
constexpr std::string_view kEscapeLetters = "\"\\/bfnrt";
constexpr std::string_view kEscaped = "\"\\/\b\f\n\r\t";

// Objects and arrays nested deeper than this, the body's own object counted,
// are refused rather than followed (the common limit of JSON decoders).
constexpr std::size_t kMaxDepth = 10000;

void appendCodePoint(SecretText& out, char32_t cp) {
  std::array<char, 4> buf{};
  std::size_t n = 0;
  if (cp < 0x80) {
    buf[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    buf[n++] = static_cast<char>(0xC0 | (cp >> 6));
    buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    buf[n++] = static_cast<char>(0xE0 | (cp >> 12));
    buf[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    buf[n++] = static_cast<char>(0xF0 | (cp >> 18));
    buf[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    buf[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  out.append(std::string_view(buf.data(), n));
  wipeMemory(buf.data(), buf.size());
}

enum class Member { kSecret, kPassphrase, kMode, kWordCount, kCopy, kOther };

// Letter case is folded both ways so that names such as "ſecret" or a
// Kelvin sign match as well as "SECRET".
Member memberFor(std::string_view name) {
  const std::string folded = toLowerUnicode(toUpperUnicode(name));
  if (folded == "secret") return Member::kSecret;
  if (folded == "passphrase") return Member::kPassphrase;
  if (folded == "mode") return Member::kMode;
  if (folded == "wordcount") return Member::kWordCount;
  if (folded == "copy") return Member::kCopy;
  return Member::kOther;
}

class Decoder {
 public:
  explicit Decoder(std::string_view text) : text_(text) {}

  Result<WebRequest> decode() {
    WebRequest request;
    skipSpace();
    if (atEnd()) return fail("empty body");
    if (peek() == 'n') {
      if (!literal("null")) return fail("invalid json");
      return request;
    }
    if (peek() != '{') return fail("not an object");
    ++pos_;
    if (auto err = readMembers(request)) return std::unexpected(*err);
    if (!secretIsText_) return fail(std::string(kSecretNotUtf8));
    if (!passphraseIsText_) return fail(std::string(kPassphraseNotUtf8));
    return request;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  MaybeError readMembers(WebRequest& request) {
    skipSpace();
    if (!atEnd() && peek() == '}') {
      ++pos_;
      return std::nullopt;
    }
    for (;;) {
      skipSpace();
      if (atEnd() || peek() != '"') return Error("invalid json");
      SecretText name;
      if (auto err = readString(name)) return err;
      skipSpace();
      if (atEnd() || peek() != ':') return Error("invalid json");
      ++pos_;
      skipSpace();
      if (atEnd()) return Error("invalid json");
      switch (memberFor(name.view())) {
        case Member::kSecret:
          if (auto err = readStringMember(request.Secret, secretIsText_)) return err;
          break;
        case Member::kPassphrase:
          if (auto err = readStringMember(request.Passphrase, passphraseIsText_)) return err;
          break;
        case Member::kMode:
          if (auto err = readIntegerMember(request.Mode)) return err;
          break;
        case Member::kWordCount:
          if (auto err = readIntegerMember(request.WordCount)) return err;
          break;
        case Member::kCopy:
          // Letters are what a copy is read by: a byte that is not UTF-8
          // only separates words, so it need not be refused.
          if (auto err = readStringMember(request.Copy, copyIsText_)) return err;
          break;
        case Member::kOther:
          if (auto err = skipValue()) return err;
          break;
      }
      skipSpace();
      if (atEnd()) return Error("invalid json");
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == '}') {
        ++pos_;
        return std::nullopt;
      }
      return Error("invalid json");
    }
  }

  // `isText` follows the value that is kept: null keeps both.
  MaybeError readStringMember(SecretText& field, bool& isText) {
    if (peek() == 'n') return literal("null") ? MaybeError{} : Error("invalid json");
    if (peek() != '"') return Error("wrong type for a text member");
    SecretText value;
    stringIsText_ = true;
    if (auto err = readString(value)) return err;
    field = std::move(value);
    isText = stringIsText_;
    return std::nullopt;
  }

  MaybeError readIntegerMember(std::int32_t& field) {
    if (peek() == 'n') return literal("null") ? MaybeError{} : Error("invalid json");
    if (peek() != '-' && (peek() < '0' || peek() > '9')) {
      return Error("wrong type for an integer member");
    }
    const std::size_t start = pos_;
    bool integral = true;
    if (auto err = readNumber(integral)) return err;
    if (!integral) return Error("wrong type for an integer member");
    std::string_view digits = text_.substr(start, pos_ - start);
    const bool negative = digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    // Accumulate the magnitude with a bound one past the largest negative
    // value, so any longer run of digits stops early.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (char c : digits) {
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > kLimit) return Error("integer out of range");
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return Error("integer out of range");
    field = static_cast<std::int32_t>(value);
    return std::nullopt;
  }

  // JSON number grammar; `integral` turns false on a fraction or exponent.
  MaybeError readNumber(bool& integral) {
    if (peek() == '-') ++pos_;
    if (atEnd()) return Error("invalid json");
    if (peek() == '0') {
      ++pos_;
    } else if (peek() >= '1' && peek() <= '9') {
      while (!atEnd() && peek() >= '0' && peek() <= '9') ++pos_;
    } else {
      return Error("invalid json");
    }
    if (!atEnd() && peek() == '.') {
      integral = false;
      ++pos_;
      if (atEnd() || peek() < '0' || peek() > '9') return Error("invalid json");
      while (!atEnd() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      integral = false;
      ++pos_;
      if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
      if (atEnd() || peek() < '0' || peek() > '9') return Error("invalid json");
      while (!atEnd() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    return std::nullopt;
  }

  // Four hex digits of a \u escape.
  std::optional<char32_t> readHex4() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigitValue(text_[pos_++]);
      if (digit < 0) return std::nullopt;
      value = (value << 4) | static_cast<char32_t>(digit);
    }
    return value;
  }

  // The code point of a \u escape whose "\u" is read. A high surrogate
  // pairs only with an escaped low surrogate right after it; a surrogate
  // alone is no text (it stands for U+FFFD in a string that is passed over).
  MaybeError readUnicodeEscape(SecretText& out) {
    auto cp = readHex4();
    if (!cp) return Error("invalid json");
    if (*cp >= 0xD800 && *cp < 0xDC00) {
      if (text_.substr(pos_, 2) == "\\u") {
        const std::size_t save = pos_;
        pos_ += 2;
        auto low = readHex4();
        if (!low) return Error("invalid json");
        if (*low >= 0xDC00 && *low < 0xE000) {
          appendCodePoint(out, 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00));
          return std::nullopt;
        }
        pos_ = save;
      }
      stringIsText_ = false;
      appendCodePoint(out, U'\uFFFD');
    } else if (*cp >= 0xDC00 && *cp < 0xE000) {
      stringIsText_ = false;
      appendCodePoint(out, U'\uFFFD');
    } else {
      appendCodePoint(out, *cp);
    }
    return std::nullopt;
  }

  // Reads a string starting at its opening quote into `out`.
  MaybeError readString(SecretText& out) {
    ++pos_;
    for (;;) {
      if (atEnd()) return Error("invalid json");
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return std::nullopt;
      }
      if (c < 0x20) return Error("invalid json");
      if (c == '\\') {
        ++pos_;
        if (atEnd()) return Error("invalid json");
        const char e = text_[pos_++];
        if (const auto at = kEscapeLetters.find(e); at != std::string_view::npos) {
          out.push_back(kEscaped[at]);
        } else if (e != 'u') {
          return Error("invalid json");
        } else if (auto err = readUnicodeEscape(out)) {
          return err;
        }
        continue;
      }
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      std::size_t length = 0;
      const char32_t cp = decodeUtf8(text_, pos_, length);
      if (cp == U'\uFFFD' && length == 1) {
        stringIsText_ = false;
        appendCodePoint(out, U'\uFFFD');
      } else {
        out.append(text_.substr(pos_, length));
      }
      pos_ += length;
    }
  }

  // Checks and passes over one value of an ignored member. Iterative, with a
  // bound on nesting, so no body can exhaust the stack.
  MaybeError skipValue() {
    std::vector<char> open;  // '{' or '['
    for (;;) {
      skipSpace();
      if (atEnd()) return Error("invalid json");
      const char c = peek();
      if (c == '{' || c == '[') {
        // The body's own object is the first level.
        if (1 + open.size() >= kMaxDepth) return Error("nesting too deep");
        open.push_back(c);
        ++pos_;
        skipSpace();
        if (atEnd()) return Error("invalid json");
        if ((c == '{' && peek() == '}') || (c == '[' && peek() == ']')) {
          ++pos_;
          open.pop_back();
        } else {
          if (c == '{' && (peek() != '"' || readKey())) return Error("invalid json");
          continue;
        }
      } else if (c == '"') {
        SecretText ignored;
        if (auto err = readString(ignored)) return err;
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        bool integral = true;
        if (auto err = readNumber(integral)) return err;
      } else if (!literal("true") && !literal("false") && !literal("null")) {
        return Error("invalid json");
      }
      // After a complete value: close containers or move to the next entry.
      for (;;) {
        if (open.empty()) return std::nullopt;
        skipSpace();
        if (atEnd()) return Error("invalid json");
        const char closer = open.back() == '{' ? '}' : ']';
        if (peek() == closer) {
          ++pos_;
          open.pop_back();
          continue;
        }
        if (peek() != ',') return Error("invalid json");
        ++pos_;
        if (open.back() == '{') {
          skipSpace();
          if (atEnd() || peek() != '"' || readKey()) return Error("invalid json");
        }
        break;
      }
    }
  }

  // Inside an ignored object: a key and its colon. True on failure.
  bool readKey() {
    SecretText ignored;
    if (readString(ignored)) return true;
    skipSpace();
    if (atEnd() || peek() != ':') return true;
    ++pos_;
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // Whether the string read last was UTF-8 text throughout.
  bool stringIsText_ = true;
  bool secretIsText_ = true;
  bool passphraseIsText_ = true;
  bool copyIsText_ = true;
};

}  // namespace

Result<WebRequest> decodeWebRequest(std::string_view body) { return Decoder(body).decode(); }

}  // namespace zeran
