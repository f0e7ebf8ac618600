#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/word_map.h"

// The tokenizer rules shared by every pass: line preparation, splitting at
// single spaces, trimming of non-word bytes and the word filter.
namespace tokenizer {

// Word characters are the small ASCII letters and the ASCII digits.
inline bool IsWordChar(unsigned char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'); }

// Trims white space (0x09..0x0D, 0x20) from both ends and lower-cases the
// line by the code page's case pairs, into `out`.
void PrepareLine(std::string_view line, std::string& out);

// Removes non-word bytes from both ends of a word; inner bytes stay.
inline std::string_view NormalizeWord(std::string_view word) {
  size_t begin = 0;
  size_t end = word.size();
  while (begin < end && !IsWordChar(static_cast<unsigned char>(word[begin]))) ++begin;
  while (end > begin && !IsWordChar(static_cast<unsigned char>(word[end - 1]))) --end;
  return word.substr(begin, end - begin);
}

// Which lines a pass skips: training lines of at most one byte, test lines
// only when empty.
enum class LineRule { Training, Test };

}  // namespace tokenizer

// The word filter: the length rule (longer than the minimum, strictly) or
// the stop-word rule (non-empty and not a stop word).
class CWordFilter {
 public:
  CWordFilter(bool useStopWords, int32_t minWordLength, const CWordMap<bool>& stopWords)
      : m_useStopWords(useStopWords), m_minWordLength(minWordLength), m_stopWords(stopWords) {}

  bool Accept(std::string_view word) const { return Accept(word, HashWord(word)); }
  // The same with the word's hash already known (HashWord of the word).
  bool Accept(std::string_view word, uint64_t hash) const {
    if (m_useStopWords) return !word.empty() && m_stopWords.Find(word, hash) == nullptr;
    return static_cast<int64_t>(word.size()) > m_minWordLength;
  }

 private:
  bool m_useStopWords;
  int32_t m_minWordLength;
  const CWordMap<bool>& m_stopWords;
};

// Prepares, splits, normalises and filters one text line, and calls
// `use(word, hash)` with every accepted word in line order and its HashWord.
// `scratch` is reused between lines.
template <typename Use>
void ForEachAcceptedHashedWord(std::string_view line, tokenizer::LineRule rule, const CWordFilter& filter,
                               std::string& scratch, Use&& use) {
  tokenizer::PrepareLine(line, scratch);
  const size_t minimum = rule == tokenizer::LineRule::Training ? 2 : 1;
  if (scratch.size() < minimum) return;
  const char* p = scratch.data();
  const char* const end = p + scratch.size();
  // Every space ends a word, also the empty word between two spaces; the
  // last word runs to the end of the line.
  for (;;) {
    const char* stop = p;
    while (stop != end && *stop != ' ') ++stop;
    const std::string_view word = tokenizer::NormalizeWord(std::string_view(p, static_cast<size_t>(stop - p)));
    const uint64_t hash = HashWord(word);
    if (filter.Accept(word, hash)) use(word, hash);
    if (stop == end) break;
    p = stop + 1;
    if (p == end) break;
  }
}

// The same, calling `use(word)`.
template <typename Use>
void ForEachAcceptedWord(std::string_view line, tokenizer::LineRule rule, const CWordFilter& filter,
                         std::string& scratch, Use&& use) {
  ForEachAcceptedHashedWord(line, rule, filter, scratch, [&use](std::string_view word, uint64_t) { use(word); });
}
