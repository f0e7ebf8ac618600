// The floor of a naive Bayes run: reads a training and a test corpus file
// as the passes do (in blocks, record by record), splits their text lines
// into words with the product's tokenizer and the stop-word rule, and finds
// every accepted word in a hash table (adding the new ones). Nothing is
// counted, scored or written. Prints the wall time of the whole job.
//   sortilo-floor TRAINING TEST STOPWORDS
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>

#include "cli/allocator_tuning.h"
#include "engine/corpus.h"
#include "engine/sinks.h"
#include "engine/tokenizer.h"
#include "engine/word_map.h"

namespace {

class CFloorActions final : public IRecordActions {
 public:
  CFloorActions(const CWordFilter& filter, tokenizer::LineRule rule, CWordMap<uint32_t>& words,
                std::deque<std::string>& keys)
      : m_filter(filter), m_rule(rule), m_pieces(rule), m_words(words), m_keys(keys) {}

  void OnHeader(std::string_view, CLineReader& reader) override {
    ReadLineOrEmpty(reader);
    m_categoryBytes += ReadLineOrEmpty(reader).size();
  }
  void OnTextLine(std::string_view line) override {
    ForEachAcceptedHashedWord(line, m_rule, m_filter, m_scratch,
                              [this](std::string_view word, uint64_t hash) { Find(word, hash); });
  }
  void OnTextPiece(std::string_view piece, bool last) override {
    const auto find = [this](std::string_view word, uint64_t hash) { Find(word, hash); };
    m_pieces.Feed(piece, m_filter, find);
    if (last) m_pieces.Finish(m_filter, find);
  }
  void OnEndOfText() override {}

  size_t occurrences = 0;

 private:
  void Find(std::string_view word, uint64_t hash) {
    ++occurrences;
    if (m_words.Find(word, hash) != nullptr) return;
    m_words.Insert(m_keys.emplace_back(word), hash, static_cast<uint32_t>(m_keys.size()));
  }

  const CWordFilter& m_filter;
  tokenizer::LineRule m_rule;
  CLinePieceSplitter m_pieces;
  CWordMap<uint32_t>& m_words;
  std::deque<std::string>& m_keys;
  std::string m_scratch;
  size_t m_categoryBytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: sortilo-floor TRAINING TEST STOPWORDS\n", stderr);
    return 1;
  }
  TuneAllocatorForBatchRun();  // as sortilo-cli does
  const auto start = std::chrono::steady_clock::now();
  std::deque<std::string> stopList;
  CWordMap<bool> stopWords;
  const auto stops = CLineReader::OpenFile(argv[3]);
  if (!stops) return 2;
  while (const auto line = stops->Next()) {
    if (stopWords.Find(*line) == nullptr) stopWords.Insert(stopList.emplace_back(*line), true);
  }
  const CWordFilter filter(true, 0, stopWords);
  CWordMap<uint32_t> words;
  std::deque<std::string> keys;
  CNullProgressSink progress;
  size_t occurrences = 0;
  for (int file = 1; file <= 2; ++file) {
    const auto reader = CLineReader::OpenFile(argv[file]);
    if (!reader) return 2;
    CFloorActions actions(filter, file == 1 ? tokenizer::LineRule::Training : tokenizer::LineRule::Test, words, keys);
    RunRecordLoop(*reader, actions, progress);
    occurrences += actions.occurrences;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("floor_seconds %.6f\nwords %zu, distinct %zu\n", seconds, occurrences, words.size());
  return 0;
}
