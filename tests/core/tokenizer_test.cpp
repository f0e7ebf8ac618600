#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tokenizer.h"
#include "settings/codepage.h"

namespace {

struct TokenCase {
  const char* name;
  std::string line;
  tokenizer::LineRule rule;
  bool useStopWords;
  int32_t minWordLength;
  std::vector<std::string> stopWords;
  std::vector<std::string> expected;
};

std::vector<std::string> Tokens(const TokenCase& c) {
  CWordMap<bool> stops;
  for (const auto& word : c.stopWords) stops.Insert(word, true);
  CWordFilter filter(c.useStopWords, c.minWordLength, stops);
  std::string scratch;
  std::vector<std::string> words;
  ForEachAcceptedWord(c.line, c.rule, filter, scratch, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

using tokenizer::LineRule;

TEST(Tokenizer, SplitsNormalisesAndFilters) {
  const std::vector<TokenCase> cases = {
      // Two spaces give an empty word, which no rule accepts.
      {"double space", "Hello,  World!", LineRule::Training, true, 0, {}, {"hello", "world"}},
      {"inner stops kept", "U.S.A. don't $5.00 (-)", LineRule::Training, true, 0, {}, {"u.s.a", "don't", "5.00"}},
      {"tab does not split", "alpha\tbeta gamma", LineRule::Training, false, 3, {}, {"alpha\tbeta", "gamma"}},
      {"length is strict", "an and", LineRule::Training, false, 2, {}, {"and"}},
      {"exactly minimum dropped", "cat cats", LineRule::Training, false, 3, {}, {"cats"}},
      {"empty stop list keeps one letter", "x y", LineRule::Test, true, 0, {}, {"x", "y"}},
      {"stop words are case-sensitive", "The the cat", LineRule::Training, true, 0, {"The"}, {"the", "the", "cat"}},
      {"stop word removed", "the cat sat", LineRule::Training, true, 0, {"the", "sat"}, {"cat"}},
      {"training skips one-byte line", "  x  ", LineRule::Training, true, 0, {}, {}},
      {"test splits one-byte line", "  x  ", LineRule::Test, true, 0, {}, {"x"}},
      {"spaces only", "     ", LineRule::Test, true, 0, {}, {}},
      {"white space trimmed", "\t\x0B word\r\x0C", LineRule::Training, true, 0, {}, {"word"}},
      // Č 0xC8 at the start is not a word byte; inside a word Ć 0xC6 is kept, lower-cased to 0xE6.
      {"code page letters", "\xC8" "evapi KU\xC6" "A \x8A" "ibenik\x9A", LineRule::Training, true, 0, {},
       {"evapi", "ku\xE6" "a", "ibenik"}},
      {"capitals fold", "WHEAT Wheat", LineRule::Training, false, 2, {}, {"wheat", "wheat"}},
      {"digits are word bytes", "1987 7-up", LineRule::Training, false, 2, {}, {"1987", "7-up"}},
      // A negative minimum from a damaged settings file lets even the empty word through.
      {"negative minimum", "a  b", LineRule::Training, false, -1, {}, {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tokens(c), c.expected);
  }
}

TEST(Tokenizer, NormalizeWordTrimsOnlyTheEnds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"-", ""}, {"...a...", "a"}, {"a.b", "a.b"}, {"'quoted'", "quoted"}, {"\xE8" "a\xE8" "b\xE8", "a\xE8" "b"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(tokenizer::NormalizeWord(in), out) << in;
}

}  // namespace

namespace {

// The line preparation lower-cases eight ASCII bytes at a time; every byte
// at every position must come out as the code page's case table says.
TEST(Tokenizer, PrepareLineLowerCasesEveryByte) {
  std::string line = "x";
  for (int round = 0; round < 3; ++round) {
    for (int b = 1; b < 256; ++b) line.push_back(static_cast<char>(b));
    line += "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{";
  }
  line += "x";
  std::string prepared;
  tokenizer::PrepareLine(line, prepared);
  ASSERT_EQ(prepared.size(), line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ(static_cast<unsigned char>(prepared[i]), cp1250::ToLower(static_cast<unsigned char>(line[i]))) << i;
  }
}

}  // namespace
