#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/tokenizer.h"

// The text of one document to judge, given as its words: a text in memory,
// or a stream read in blocks so that no document has to be held whole.
class IDocumentText {
 public:
  using WordUse = std::function<void(std::string_view word, uint64_t hash)>;
  virtual ~IDocumentText() = default;
  // Calls `use` with every word of every line that the tokenizer accepts
  // under `rule` and `filter`, in text order, with its HashWord. A stream
  // gives its words once.
  virtual void ForEachWord(tokenizer::LineRule rule, const CWordFilter& filter, const WordUse& use) = 0;
};

// A text in memory (code page 1250, lines ending in LF or CR LF), split
// into lines as a corpus file is; every byte belongs to the text.
class CDocumentTextInMemory final : public IDocumentText {
 public:
  explicit CDocumentTextInMemory(std::string_view text) : m_text(text) {}
  void ForEachWord(tokenizer::LineRule rule, const CWordFilter& filter, const WordUse& use) override;

 private:
  std::string_view m_text;
};

// Splits code page 1250 text that arrives in parts into lines and gives
// their words as the tokenizer takes them from the whole text: a line of up
// to CLineReader::kMaxWholeLine bytes is split whole, a longer one in
// pieces through CLinePieceSplitter, so only a bounded part is held.
class CStreamedLines {
 public:
  CStreamedLines(tokenizer::LineRule rule, const CWordFilter& filter, const IDocumentText::WordUse& use)
      : m_rule(rule), m_filter(filter), m_use(use), m_splitter(rule) {}
  // The next part of the text.
  void Feed(std::string_view part);
  // The end of the text: its last line.
  void Finish();

 private:
  void WholeLine(std::string_view line);
  tokenizer::LineRule m_rule;
  const CWordFilter& m_filter;
  const IDocumentText::WordUse& m_use;
  CLinePieceSplitter m_splitter;
  std::string m_held;        // the start of the line in hand
  bool m_inPieces = false;   // the line in hand went to the splitter in part
  std::string m_scratch;
};
