#include "engine/wordlist.hpp"

#include <gtest/gtest.h>

#include "assets/embedded_assets.hpp"
#include "engine/crypto.hpp"
#include "test_support.hpp"

namespace zeran {
namespace {

std::string embeddedText(std::string_view name) {
  for (const auto& asset : embeddedAssets()) {
    if (asset.name == name) return {asset.bytes.begin(), asset.bytes.end()};
  }
  return {};
}

TEST(EmbeddedWordlist, BytesEqualTheFileAndTheStandardList) {
  std::string embedded = embeddedText("wordlist.txt");
  EXPECT_EQ(embedded, test::readFile(std::string(ZERAN_ASSETS_DIR) + "/wordlist.txt"));
  EXPECT_EQ(embedded.size(), 13115u);
  EXPECT_EQ(test::toHex(sha256(asBytes(embedded))),
            "187db04a869dd9bc7be80d21a86497d692c0db6abd3aa8cb6be5d618ff757fae");
}

TEST(EmbeddedWordlist, LoadsOnceWithTheStandardOrder) {
  ASSERT_FALSE(loadWordlist());
  auto list = getWordlist();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->words.size(), 2048u);
  EXPECT_EQ(list->words.front(), "abandon");
  EXPECT_EQ(list->words.back(), "zoo");
  EXPECT_EQ(list->index->at("abandon"), 0);
  EXPECT_EQ(list->index->at("zoo"), 2047);
  EXPECT_EQ(list->index->count("Zoo"), 0u);  // exact bytes, case-sensitive
}

std::string standardText() { return embeddedText("wordlist.txt"); }

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

TEST(ParseWordlist, ToleratesLineEndsBlanksAndComments) {
  const std::string standard = standardText();
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"crlf", replaceAll(standard, "\n", "\r\n")},
      {"blanks around words", " \t" + replaceAll(standard, "\n", "\u00a0\n\v ") + "\f\u0085"},
      {"blank and comment lines",
       "# English\n\n" + replaceAll(standard, "\nzoo", "\n\n#x\n  \nzoo") + "\n"},
  };
  auto want = parseWordlist(standard);
  ASSERT_TRUE(want);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parseWordlist(c.text);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->words, want->words);
    for (std::size_t i = 0; i < got->words.size(); ++i) {
      ASSERT_EQ(got->index.at(got->words[i]), static_cast<int>(i));
    }
  }
}

TEST(ParseWordlist, RefusesWrongCountsAndDuplicates) {
  const std::string standard = standardText();
  const std::string without_zoo = standard.substr(0, standard.rfind('\n'));
  struct Case {
    const char* name;
    std::string text;
    const char* want;
  };
  const Case cases[] = {
      {"2047 words", without_zoo, "wordlist has 2047 words, expected 2048"},
      {"2049 words", standard + "\nzzz", "wordlist has 2049 words, expected 2048"},
      {"second word repeats the first",
       "abandon\nabandon\n" + standard.substr(standard.find("\nable") + 1),
       "duplicate word: abandon"},
      {"2049 words with a duplicate", standard + "\nzoo", "wordlist has 2049 words, expected 2048"},
      {"empty", "", "wordlist has 0 words, expected 2048"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parseWordlist(c.text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.want);
  }
}

// Embedded files that fail on request and count how often they are opened.
class FailingFiles final : public EmbeddedFiles {
 public:
  enum class Fault { kOpen, kRead, kNone };
  FailingFiles(Fault fault, std::string text) : fault_(fault), text_(std::move(text)) {}
  mutable int opens = 0;
  mutable int closes = 0;

  Result<std::unique_ptr<EmbeddedFile>> open(std::string_view name) const override {
    ++opens;
    if (fault_ == Fault::kOpen || name != "wordlist.txt")
      return fail("open wordlist.txt: no such file");
    return std::make_unique<File>(*this);
  }

 private:
  class File final : public EmbeddedFile {
   public:
    explicit File(const FailingFiles& files) : files_(files) {}
    Result<std::vector<char>> readAll() override {
      if (files_.fault_ == Fault::kRead) return fail("read wordlist.txt: input/output error");
      return std::vector<char>(files_.text_.begin(), files_.text_.end());
    }
    void close() override { ++files_.closes; }

   private:
    const FailingFiles& files_;
  };
  Fault fault_;
  std::string text_;
};

TEST(WordListLoader, ReportsAndCachesFailures) {
  struct Case {
    const char* name;
    FailingFiles::Fault fault;
    std::string text;
    const char* want;
    int closes;
  };
  const Case cases[] = {
      {"open fails", FailingFiles::Fault::kOpen, "",
       "failed to open embedded wordlist: open wordlist.txt: no such file", 0},
      {"read fails", FailingFiles::Fault::kRead, "",
       "failed to read embedded wordlist: read wordlist.txt: input/output error", 1},
      {"bad content", FailingFiles::Fault::kNone, "abandon\nability",
       "wordlist has 2 words, expected 2048", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingFiles files(c.fault, c.text);
    WordListLoader loader(files);
    auto first = loader.ensureLoaded();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message(), c.want);
    if (c.fault != FailingFiles::Fault::kNone) {
      ASSERT_NE(first->cause(), nullptr);
    }
    auto second = loader.ensureLoaded();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message(), c.want);
    EXPECT_EQ(files.opens, 1) << "a failed load is never retried";
    EXPECT_EQ(files.closes, c.closes) << "the file is closed on every way out after a good open";
  }
}

}  // namespace
}  // namespace zeran
