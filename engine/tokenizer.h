#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/word_map.h"
#include "settings/codepage.h"
#include "settings/word_rule.h"

// The tokenizer rules shared by every pass: line preparation, splitting at
// single spaces, trimming of non-word bytes and the word filter.
namespace tokenizer {

// Word characters are the small ASCII letters and the ASCII digits.
constexpr bool IsWordChar(unsigned char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'); }

// The bytes of a word under EWordRule::Letters: letters of either case and
// the ASCII digits.
inline constexpr auto kLetterWordByte = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[static_cast<size_t>(b)] = cp1250::IsLetter(static_cast<unsigned char>(b)) || (b >= '0' && b <= '9');
  }
  return table;
}();

// Under EWordRule::Letters one apostrophe (' or ’ 0x92) between two word
// bytes joins them: "don't" and "o'clock" stay one word, "a''b" and "x' y"
// do not. A hyphen separates ("e-mail" is "e" and "mail"): joining at
// hyphens too measured worse on Medline.
constexpr bool IsJoiner(unsigned char byte) { return byte == '\'' || byte == 0x92; }

// The end of the word of letters that begins at `p` (a word byte), no
// further than `end`.
inline const unsigned char* LetterWordEnd(const unsigned char* p, const unsigned char* end) {
  for (;;) {
    while (p < end && kLetterWordByte[*p]) ++p;
    if (end - p < 2 || !IsJoiner(*p) || !kLetterWordByte[p[1]]) return p;
    p += 2;
  }
}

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

// The same with `edge` telling the word bytes (see EdgeBytes).
inline std::string_view NormalizeWord(std::string_view word, const std::array<bool, 256>& edge) {
  size_t begin = 0;
  size_t end = word.size();
  while (begin < end && !edge[static_cast<unsigned char>(word[begin])]) ++begin;
  while (end > begin && !edge[static_cast<unsigned char>(word[end - 1])]) --end;
  return word.substr(begin, end - begin);
}

// Which lines a pass skips: training lines of at most one byte, test lines
// only when empty.
enum class LineRule { Training, Test };

// White space as line trimming sees it: 0x09..0x0D and 0x20.
inline bool IsSpace(unsigned char byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

// The longest word a line in pieces keeps whole (see CLinePieceSplitter).
constexpr size_t kMaxWordBytes = size_t{1} << 20;

}  // namespace tokenizer

// The word filter: the length rule (longer than the minimum, strictly) or
// the stop-word rule (non-empty and not a stop word); and which bytes make
// the words it is given (EWordRule), which every reader of lines asks it.
class CWordFilter {
 public:
  CWordFilter(bool useStopWords, int32_t minWordLength, const CWordMap<bool>& stopWords,
              EWordRule words = EWordRule::Faithful)
      : m_useStopWords(useStopWords), m_minWordLength(minWordLength), m_stopWords(stopWords), m_words(words) {}

  EWordRule Words() const { return m_words; }
  // The same filter over the words of `words`.
  CWordFilter WithWords(EWordRule words) const {
    CWordFilter filter = *this;
    filter.m_words = words;
    return filter;
  }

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
  EWordRule m_words;
};

namespace tokenizer {

// Word bytes as a table, for the hot loops.
inline constexpr auto kWordByte = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = IsWordChar(static_cast<unsigned char>(b));
  return table;
}();

// The word bytes of the rules that split at spaces and trim each piece:
// a-z and 0-9 (EWordRule::Faithful), or every letter and the digits
// (EWordRule::Spaced).
inline const std::array<bool, 256>& EdgeBytes(EWordRule words) {
  return words == EWordRule::Spaced ? kLetterWordByte : kWordByte;
}

// Bytes of padding after a prepared line (see PreparePaddedLine): a word's
// hash and the search for the next space read whole 8-byte chunks.
constexpr size_t kLinePadding = 8;

// PrepareLine into `out`, followed by kLinePadding spaces that are not part
// of the line; returns the line's length.
inline size_t PreparePaddedLine(std::string_view line, std::string& out) {
  PrepareLine(line, out);
  const size_t length = out.size();
  out.append(kLinePadding, ' ');
  return length;
}

// The first space at or after `p`; the padding after the line stops the
// search at its end at the latest.
inline const char* FindSpace(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  for (;; p += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    const uint64_t x = chunk ^ (kOnes * ' ');
    // The lowest marked byte is the first zero byte of x: the first space.
    const uint64_t zero = (x - kOnes) & ~x & kHighs;
    if (zero != 0) return p + (__builtin_ctzll(zero) >> 3);
  }
}

}  // namespace tokenizer

namespace tokenizer {

// The first byte at or after `p` that is no word byte of the letter rule,
// in a lower-cased line whose padding stops the search: eight ASCII bytes
// at a time (a-z and 0-9), a chunk with a high byte through the table.
inline const unsigned char* LetterRunEnd(const unsigned char* p) {
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  for (;; p += 8) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    if ((x & kHighs) != 0) {
      for (int i = 0; i < 8; ++i) {
        if (!kLetterWordByte[p[i]]) return p + i;
      }
      continue;
    }
    // Bytes below 0x80: adding 0x80 - c sets a byte's high bit exactly when
    // it is at least c, without a carry into the next byte.
    const uint64_t letter = (x + kOnes * (0x80 - 'a')) & ~(x + kOnes * (0x80 - 'z' - 1));
    const uint64_t digit = (x + kOnes * (0x80 - '0')) & ~(x + kOnes * (0x80 - '9' - 1));
    const uint64_t other = ~(letter | digit) & kHighs;
    if (other != 0) return p + (__builtin_ctzll(other) >> 3);
  }
}

// The words of a prepared, padded line of `length` bytes under
// EWordRule::Letters: every longest run of letters and digits.
template <typename Use>
void ForEachLetterWord(const char* line, size_t length, const CWordFilter& filter, Use&& use) {
  const auto* p = reinterpret_cast<const unsigned char*>(line);
  const unsigned char* const end = p + length;
  for (;;) {
    while (p < end && !kLetterWordByte[*p]) ++p;
    if (p == end) return;
    const unsigned char* const begin = p;
    // The padding after the line is spaces: it ends the last word, and a
    // joiner before it is followed by a readable byte.
    for (;;) {
      p = LetterRunEnd(p + 1);
      if (!IsJoiner(*p) || !kLetterWordByte[p[1]]) break;
      ++p;
    }
    const std::string_view word(reinterpret_cast<const char*>(begin), static_cast<size_t>(p - begin));
    const uint64_t hash = HashPaddedWord(word);
    if (filter.Accept(word, hash)) use(word, hash);
  }
}

}  // namespace tokenizer

// Prepares, splits, normalises and filters one text line, and calls
// `use(word, hash)` with every accepted word in line order and its HashWord.
// `scratch` is reused between lines.
template <typename Use>
void ForEachAcceptedHashedWord(std::string_view line, tokenizer::LineRule rule, const CWordFilter& filter,
                               std::string& scratch, Use&& use) {
  const size_t length = tokenizer::PreparePaddedLine(line, scratch);
  const size_t minimum = rule == tokenizer::LineRule::Training ? 2 : 1;
  if (length < minimum) return;
  if (filter.Words() == EWordRule::Letters) {
    tokenizer::ForEachLetterWord(scratch.data(), length, filter, use);
    return;
  }
  const std::array<bool, 256>& edge = tokenizer::EdgeBytes(filter.Words());
  const char* p = scratch.data();
  const char* const end = p + length;
  // Every space ends a word, also the empty word between two spaces; the
  // last word runs to the end of the line.
  for (;;) {
    const char* const stop = tokenizer::FindSpace(p);
    const char* const wordEnd = stop < end ? stop : end;
    const char* begin = p;
    const char* last = wordEnd;
    while (begin < last && !edge[static_cast<unsigned char>(*begin)]) ++begin;
    while (last > begin && !edge[static_cast<unsigned char>(last[-1])]) --last;
    const std::string_view word(begin, static_cast<size_t>(last - begin));
    // The padding makes the chunk after the word's last whole one readable.
    const uint64_t hash = HashPaddedWord(word);
    if (filter.Accept(word, hash)) use(word, hash);
    if (stop >= end) break;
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

// Gives the words of a line that arrives in pieces (a line too long to be
// held whole), exactly as ForEachAcceptedHashedWord gives them for the whole
// line, while holding only the word in hand: the line's trimming, its
// lower-casing, the split at every single space, each word's normalisation,
// the filter and the rule that skips short lines do not depend on where the
// pieces are cut. Only a word longer than `maxWord` bytes (after its leading
// non-word bytes) differs: it keeps its first `maxWord` bytes, which bounds
// the memory of any line. Feed the pieces in order, then Finish the line.
class CLinePieceSplitter {
 public:
  explicit CLinePieceSplitter(tokenizer::LineRule rule, size_t maxWord = tokenizer::kMaxWordBytes)
      : m_minimum(rule == tokenizer::LineRule::Training ? 2 : 1), m_maxWord(maxWord) {}

  // Calls `use(word, hash)` for every accepted word the piece completes.
  // The filter's word rule stays the same for every piece of a line.
  template <typename Use>
  void Feed(std::string_view piece, const CWordFilter& filter, Use&& use) {
    if (filter.Words() == EWordRule::Letters) {
      FeedLetters(piece, filter, use);
      return;
    }
    m_edge = &tokenizer::EdgeBytes(filter.Words());
    for (const char c : piece) {
      const auto raw = static_cast<unsigned char>(c);
      if (raw == ' ') {
        if (m_inWord) {
          EndWord(filter, use);
          m_spaces = 1;
        } else if (m_nonSpace > 0) {
          ++m_spaces;
        }
        continue;
      }
      if (tokenizer::IsSpace(raw)) {
        // Inside a word it is one of its (non-word) bytes; elsewhere it is
        // trimmed, from the line or from the next word.
        if (m_inWord) Append(raw);
        continue;
      }
      if (m_nonSpace < m_minimum) {
        ++m_nonSpace;
        if (m_nonSpace == m_minimum && m_hasHeld) {
          m_hasHeld = false;
          Emit(m_held, filter, use);
        }
      }
      if (!m_inWord) {
        // The spaces since the last word: every one after the first ends an
        // empty word (or one of white space only, which normalises to empty).
        for (; m_spaces > 1; --m_spaces) Emit(std::string_view(), filter, use);
        m_spaces = 0;
        m_inWord = true;
      }
      Append(cp1250::ToLower(raw));
    }
  }

  // Ends the line: its last word, unless the line is too short to count.
  // The splitter is then ready for the next line.
  template <typename Use>
  void Finish(const CWordFilter& filter, Use&& use) {
    if (m_inWord && m_nonSpace >= m_minimum) {
      if (filter.Words() == EWordRule::Letters) {
        EndLetterWord(filter, use);
      } else {
        m_edge = &tokenizer::EdgeBytes(filter.Words());
        EndWord(filter, use);
      }
    }
    m_word.clear();
    m_inWord = m_started = m_overflow = m_hasHeld = false;
    m_joiner = 0;
    m_nonSpace = 0;
    m_spaces = 0;
  }

 private:
  // A line's count of non-white bytes works as under the faithful rule;
  // a word is a run of letters and digits, of which the first m_maxWord
  // bytes are kept.
  template <typename Use>
  void FeedLetters(std::string_view piece, const CWordFilter& filter, Use&& use) {
    for (const char c : piece) {
      const auto raw = static_cast<unsigned char>(c);
      if (!tokenizer::IsSpace(raw) && m_nonSpace < m_minimum) {
        ++m_nonSpace;
        if (m_nonSpace == m_minimum && m_hasHeld) {
          m_hasHeld = false;
          Emit(m_held, filter, use);
        }
      }
      if (tokenizer::kLetterWordByte[raw]) {
        if (m_joiner != 0) AppendLetter(m_joiner);
        m_joiner = 0;
        m_inWord = true;
        AppendLetter(cp1250::ToLower(raw));
      } else if (m_inWord && m_joiner == 0 && tokenizer::IsJoiner(raw)) {
        m_joiner = raw;  // joins only when a word byte follows
      } else if (m_inWord) {
        EndLetterWord(filter, use);
      }
    }
  }

  void AppendLetter(unsigned char byte) {
    if (m_word.size() < m_maxWord) m_word.push_back(static_cast<char>(byte));
  }

  template <typename Use>
  void EndLetterWord(const CWordFilter& filter, Use&& use) {
    if (m_nonSpace < m_minimum) {
      m_held = m_word;
      m_hasHeld = true;
    } else {
      Emit(m_word, filter, use);
    }
    m_word.clear();
    m_inWord = false;
    m_joiner = 0;
  }

  void Append(unsigned char byte) {
    if (!m_started) {
      if (!(*m_edge)[byte]) return;  // leading non-word bytes
      m_started = true;
    }
    if (m_word.size() < m_maxWord) {
      m_word.push_back(static_cast<char>(byte));
    } else if ((*m_edge)[byte]) {
      m_overflow = true;  // the word goes on past what is kept
    }
  }

  template <typename Use>
  void EndWord(const CWordFilter& filter, Use&& use) {
    std::string_view word = m_word;
    if (!m_overflow) {
      while (!word.empty() && !(*m_edge)[static_cast<unsigned char>(word.back())]) word.remove_suffix(1);
    }
    if (m_nonSpace < m_minimum) {
      // Whether the line is long enough to count is not known yet.
      m_held.assign(word);
      m_hasHeld = true;
    } else {
      Emit(word, filter, use);
    }
    m_word.clear();
    m_inWord = m_started = m_overflow = false;
  }

  template <typename Use>
  static void Emit(std::string_view word, const CWordFilter& filter, Use&& use) {
    const uint64_t hash = HashWord(word);
    if (filter.Accept(word, hash)) use(word, hash);
  }

  size_t m_minimum;
  size_t m_maxWord;
  size_t m_nonSpace = 0;  // non-white bytes of the line so far, up to m_minimum
  size_t m_spaces = 0;    // spaces since the last word ended
  bool m_inWord = false;
  bool m_started = false;   // the word in hand has had a word byte
  bool m_overflow = false;  // and a word byte beyond m_maxWord
  bool m_hasHeld = false;
  unsigned char m_joiner = 0;  // letter rule: a joiner after the word in hand
  const std::array<bool, 256>* m_edge = &tokenizer::kWordByte;  // the other rules' word bytes
  std::string m_word;
  std::string m_held;  // a word completed before the line was known to count
};
