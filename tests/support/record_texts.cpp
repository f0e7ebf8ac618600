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
  void OnEndOfText() override {}
  std::vector<std::string> texts;
};

}  // namespace

std::vector<std::string> RecordTexts(std::string_view corpus) {
  CLineReader reader(corpus);
  CRecordTexts actions;
  CNullProgressSink progress;
  RunRecordLoop(reader, actions, progress);
  return std::move(actions.texts);
}

}  // namespace testing_support
