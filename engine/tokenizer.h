#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/string_hash.h"

// The tokenizer rules shared by every pass: line preparation, splitting at
// single spaces, trimming of non-word bytes and the word filter.
namespace tokenizer {

// Word characters are the small ASCII letters and the ASCII digits.
bool IsWordChar(unsigned char byte);

// Trims white space (0x09..0x0D, 0x20) from both ends and lower-cases the
// line by the code page's case pairs, into `out`.
void PrepareLine(std::string_view line, std::string& out);

// Removes non-word bytes from both ends of a word; inner bytes stay.
std::string_view NormalizeWord(std::string_view word);

// Which lines a pass skips: training lines of at most one byte, test lines
// only when empty.
enum class LineRule { Training, Test };

}  // namespace tokenizer

// The word filter: the length rule (longer than the minimum, strictly) or
// the stop-word rule (non-empty and not a stop word).
class CWordFilter {
 public:
  CWordFilter(bool useStopWords, int32_t minWordLength, const StringSet& stopWords)
      : m_useStopWords(useStopWords), m_minWordLength(minWordLength), m_stopWords(stopWords) {}

  bool Accept(std::string_view word) const {
    if (m_useStopWords) return !word.empty() && !m_stopWords.contains(word);
    return static_cast<int64_t>(word.size()) > m_minWordLength;
  }

 private:
  bool m_useStopWords;
  int32_t m_minWordLength;
  const StringSet& m_stopWords;
};

// Prepares, splits, normalises and filters one text line, and calls `use`
// with every accepted word in line order. `scratch` is reused between lines.
template <typename Use>
void ForEachAcceptedWord(std::string_view line, tokenizer::LineRule rule, const CWordFilter& filter,
                         std::string& scratch, Use&& use) {
  tokenizer::PrepareLine(line, scratch);
  const size_t minimum = rule == tokenizer::LineRule::Training ? 2 : 1;
  if (scratch.size() < minimum) return;
  std::string_view rest = scratch;
  while (!rest.empty()) {
    const size_t space = rest.find(' ');
    std::string_view word;
    if (space == std::string_view::npos) {
      word = rest;
      rest = {};
    } else {
      word = rest.substr(0, space);
      rest.remove_prefix(space + 1);
    }
    word = tokenizer::NormalizeWord(word);
    if (filter.Accept(word)) use(word);
  }
}
