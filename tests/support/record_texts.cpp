/*
 * Collects the text of each record by giving a private IRecordActions to the engine's record loop.
 * Each header starts a new empty string, every later line or piece is appended to the newest one,
 * and each end of text stores that string's index in `ended`. The reader overload then returns
 * either every text or only those indexes, in file order.
 */
#include "tests/support/record_texts.h"

#include <utility>

#include "engine/corpus.h"
#include "engine/sinks.h"

namespace testing_support {
namespace {

class CRecordTexts final : public IRecordActions {
 public:
  void OnHeader(std::string_view, CLineReader& reader) override {
    ReadLineOrEmpty(reader);
    ReadLineOrEmpty(reader);
    texts.emplace_back();
  }
  void OnTextLine(std::string_view line) override {
    texts.back().append(line);
    texts.back() += '\n';
  }
  void OnTextPiece(std::string_view piece, bool last) override {
    texts.back().append(piece);
    if (last) texts.back() += '\n';
  }
  void OnEndOfText() override { ended.push_back(texts.size() - 1); }
  std::vector<std::string> texts;
  std::vector<size_t> ended;
};

}  // namespace

std::vector<std::string> RecordTexts(std::string_view corpus) {
  CLineReader reader(corpus);
  return RecordTexts(reader, false);
}

std::vector<std::string> RecordTexts(CLineReader& reader, bool endedOnly) {
  CRecordTexts actions;
  CNullProgressSink progress;
  RunRecordLoop(reader, actions, progress);
  // Without `endedOnly`, a record cut off before its text ended is returned as well.
  if (!endedOnly) return std::move(actions.texts);
  std::vector<std::string> ended;
  ended.reserve(actions.ended.size());
  for (const size_t r : actions.ended) ended.push_back(std::move(actions.texts[r]));
  return ended;
}

}  // namespace testing_support
