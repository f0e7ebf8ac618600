// A document read in parts gives exactly the words of the whole text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/document_text.h"
#include "engine/word_map.h"
#include "settings/codepage.h"

namespace {

std::vector<std::string> WordsInParts(const std::string& utf8, size_t part, const CWordFilter& filter,
                                      tokenizer::LineRule rule) {
  std::vector<std::string> words;
  const IDocumentText::WordUse use = [&](std::string_view word, uint64_t) { words.emplace_back(word); };
  CStreamedLines lines(rule, filter, use);
  std::string pending;
  std::string converted;
  for (size_t from = 0; from < utf8.size(); from += part) {
    pending += utf8.substr(from, part);
    converted.clear();
    pending.erase(0, cp1250::AppendFromUtf8(pending, false, converted));
    lines.Feed(converted);
  }
  converted.clear();
  cp1250::AppendFromUtf8(pending, true, converted);
  lines.Feed(converted);
  lines.Finish();
  return words;
}

TEST(DocumentText, PartsGiveTheWordsOfTheWholeText) {
  const CWordMap<bool> noStopWords;
  const CWordFilter filter(false, 1, noStopWords);
  // CR LF and LF lines, a Ctrl-Z inside a word, letters of two and three
  // bytes in UTF-8, a broken sequence, a CR at the end of a long line and a
  // line of 1.25 MiB (longer than a line held whole), a last line without LF.
  std::string longLine;
  while (longLine.size() < (size_t{5} << 18)) longLine += "rije\xC4\x8D mo\xC5\xBE" "da \xE2\x82\xAC" "euro ";
  const std::string text = "Prvi redak, \xC5\xA0" "ibenik!\r\nstorm\x1A" "rain \xC3\x28 x\n\n" + longLine + "\r\n" +
                           longLine + "kraj\r\nzadnji redak bez LF\r";
  for (const auto rule : {tokenizer::LineRule::Test, tokenizer::LineRule::Training}) {
    std::vector<std::string> whole;
    const std::string converted = cp1250::FromUtf8(text);
    CDocumentTextInMemory memory(converted);
    memory.ForEachWord(rule, filter, [&](std::string_view word, uint64_t) { whole.emplace_back(word); });
    ASSERT_GT(whole.size(), 50000u);
    for (const size_t part : {size_t{7}, size_t{4097}, size_t{1} << 20, text.size()}) {
      SCOPED_TRACE(part);
      EXPECT_EQ(WordsInParts(text, part, filter, rule) == whole, true);
    }
  }
}

}  // namespace
