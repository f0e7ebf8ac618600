// The record-reading loop and the tokenizer on any bytes, with both word
// filters and both rules of word bytes: no crash, every accepted word is
// non-empty under the stop-word rule and longer than the minimum under the
// length rule, a word of letters holds only letters, digits and joiners
// between them, and a line
// cut in pieces gives the words of the whole line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/corpus.h"
#include "engine/sinks.h"
#include "engine/tokenizer.h"

namespace {

class CWordActions final : public IRecordActions {
 public:
  explicit CWordActions(const CWordFilter& filter, bool stopWords, int32_t minLength)
      : m_filter(filter), m_stopWords(stopWords), m_minLength(minLength) {}
  void OnHeader(std::string_view header, CLineReader& reader) override {
    (void)ParseDocumentNumber(header);
    ReadLineOrEmpty(reader);
    for (const auto name : SplitCategoryLine(ReadLineOrEmpty(reader))) {
      if (name.find(';') != std::string_view::npos) std::abort();
    }
  }
  void OnTextLine(std::string_view line) override {
    for (const auto rule : {tokenizer::LineRule::Training, tokenizer::LineRule::Test}) {
      std::string whole;
      ForEachAcceptedWord(line, rule, m_filter, m_scratch, [&](std::string_view word) {
        if (m_stopWords ? word.empty() : static_cast<int64_t>(word.size()) <= m_minLength) std::abort();
        if (word.find(' ') != std::string_view::npos) std::abort();
        if (m_filter.Words() == EWordRule::Letters) {
          // Word bytes, and single joiners between them.
          for (size_t i = 0; i < word.size(); ++i) {
            const auto byte = static_cast<unsigned char>(word[i]);
            if (tokenizer::kLetterWordByte[byte]) continue;
            if (!tokenizer::IsJoiner(byte) || i == 0 || i + 1 == word.size() ||
                !tokenizer::kLetterWordByte[static_cast<unsigned char>(word[i + 1])]) {
              std::abort();
            }
          }
        }
        whole.append(word).push_back('\n');
      });
      std::string pieces;
      const auto keep = [&](std::string_view word, uint64_t) { pieces.append(word).push_back('\n'); };
      CLinePieceSplitter splitter(rule);
      const size_t cut = line.size() / 3;
      splitter.Feed(line.substr(0, cut), m_filter, keep);
      splitter.Feed(line.substr(cut), m_filter, keep);
      splitter.Finish(m_filter, keep);
      if (pieces != whole) std::abort();
    }
  }
  void OnTextPiece(std::string_view piece, bool last) override {
    const auto check = [this](std::string_view word, uint64_t) {
      if (m_stopWords ? word.empty() : static_cast<int64_t>(word.size()) <= m_minLength) std::abort();
    };
    m_pieces.Feed(piece, m_filter, check);
    if (last) m_pieces.Finish(m_filter, check);
  }
  void OnEndOfText() override {}

 private:
  const CWordFilter& m_filter;
  bool m_stopWords;
  int32_t m_minLength;
  std::string m_scratch;
  CLinePieceSplitter m_pieces{tokenizer::LineRule::Training};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CWordMap<bool> stopWords;
  stopWords.Insert("the", true);
  CNullProgressSink progress;
  for (const EWordRule words : {EWordRule::Faithful, EWordRule::Letters, EWordRule::Spaced}) {
    for (const bool useStopWords : {false, true}) {
      const int32_t minLength = static_cast<int32_t>(size % 11);
      const CWordFilter filter(useStopWords, minLength, stopWords, words);
      CWordActions actions(filter, useStopWords, minLength);
      CLineReader reader(text);
      RunRecordLoop(reader, actions, progress);
    }
  }
  (void)CountRecords(text);
  return 0;
}
