// The sound variants on any training and test file (the input cut at its
// first 0x00 byte): naive Bayes (its three models) and k-NN learn with
// cross-validated thresholds and classify the test file, and each test
// document judged alone must get the decision the pass gave it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "fuzz/fuzz_common.h"
#include "knn/sound_knn.h"
#include "settings/postavke.h"
#include "settings/sound_options.h"

namespace {

constexpr size_t kBudget = 2048;

// The text of each record of a corpus text, in file order, read by the
// record loop the passes use.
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

std::vector<std::string> RecordTexts(std::string_view corpus) {
  CLineReader reader(corpus);
  CRecordTexts actions;
  CNullProgressSink progress;
  RunRecordLoop(reader, actions, progress);
  return std::move(actions.texts);
}

std::string CategoryString(const std::vector<std::string>& names) {
  std::string decided;
  for (const auto& name : names) decided += names.size() > 1 ? name + ";" : name;
  return decided;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kBudget) return -1;  // not added to the corpus
  fuzzing::EnterScratchFolder();
  const auto [training, test] = fuzzing::SplitAtZero(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::WriteBytes("MedlineTrainingK31.txt", training);
  fuzzing::WriteBytes("MedlineTestK31.txt", test);
  CPostavke settings;
  settings.m_bUseStopWords = 0;
  settings.m_nMinWordLength = 2;

  SSoundOptions options;
  options.useStopWords = false;
  options.minWordLength = 2;
  options.folds = 2 + static_cast<int32_t>(size % 3);
  options.bayesMinOccurrences = options.knnMinOccurrences = 1 + static_cast<int32_t>(size % 2);
  options.k = 1 + static_cast<int32_t>(size % 7);
  options.decision = size % 4 == 0 ? SSoundOptions::Decision::Single : SSoundOptions::Decision::Multi;
  options.knnFeatures = size % 3 == 0 ? 3 : SSoundOptions::kAllFeatures;
  options.bayesModel = static_cast<SSoundOptions::BayesModel>(size % 3);
  options.bayesTfIdf = size % 5 == 0;

  // What the test file holds after its first Ctrl-Z is no part of it.
  std::string_view testText = test;
  if (const size_t eof = testText.find('\x1A'); eof != std::string_view::npos) testText = testText.substr(0, eof);
  const std::vector<std::string> texts = RecordTexts(testText);

  for (const bool knn : {false, true}) {
    CNullProgressSink progress;
    CNullMessageSink messages;
    CClassifierEngine engine(progress, messages);
    engine.SetThreaded(false);
    engine.m_pPostavke = &settings;
    const auto classifier = knn ? MakeSoundKnn(options) : MakeSoundBayes(options);
    if (!classifier->Train(engine)) std::abort();
    const auto predictions = classifier->Classify(engine);
    if (!predictions) std::abort();
    const CWordFilter filter = engine.WordFilter();
    // A document alone is judged as the pass judged it.
    if (predictions->documents.size() == texts.size()) {
      for (size_t d = 0; d < texts.size(); ++d) {
        const SDocumentScores alone = classifier->ScoreText(filter, texts[d]);
        if (alone.decision != CategoryString(predictions->documents[d].decided)) std::abort();
      }
    }
  }
  return 0;
}
