// Whole small passes on any training and test file (the input cut at its
// first 0x00 byte): naive Bayes trains and classifies, and k-NN does both
// with the indexed search and with the plain scan, which must agree on
// every file they write. An input is held to kBudget bytes and every pass
// runs on the calling thread, so that an execution stays short: the plain
// scan costs the product of the two files' records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bayes/bayes_model.h"
#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"
#include "fuzz/fuzz_common.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"

namespace {

struct SKnnOutput {
  std::string learned;
  std::string results;
};

SKnnOutput RunKnn(const CPostavke& settings, bool plain) {
  CNullProgressSink progress;
  CNullMessageSink messages;
  CClassifierEngine engine(progress, messages);
  engine.SetThreaded(false);
  engine.m_pPostavke = &settings;
  CKnnModel model;
  model.SetPlainSearch(plain);
  engine.m_pKnnModel = &model;
  engine.TrainKnn();
  SKnnOutput output;
  output.learned = model.DiagnosticsText();
  output.results = engine.ClassifyKnn()->ResultsText();
  return output;
}

}  // namespace

constexpr size_t kBudget = 2048;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kBudget) return -1;  // not added to the corpus
  fuzzing::EnterScratchFolder();
  const auto [training, test] = fuzzing::SplitAtZero(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::WriteBytes("MedlineTrainingK31.txt", training);
  fuzzing::WriteBytes("MedlineTestK31.txt", test);
  CPostavke settings;
  settings.m_bUseStopWords = 0;
  settings.m_nMinWordLength = 2;
  settings.m_nMinOccurrences = 1 + static_cast<int32_t>(size % 3);
  settings.m_nK = static_cast<int16_t>(1 + size % 5);

  {
    CNullProgressSink progress;
    CNullMessageSink messages;
    CClassifierEngine engine(progress, messages);
    engine.SetThreaded(false);
    engine.m_pPostavke = &settings;
    CBayesModel model;
    engine.m_pBayesModel = &model;
    engine.TrainBayes();
    (void)model.DiagnosticsText();
    (void)engine.ClassifyBayes()->ResultsText();
  }

  const SKnnOutput indexed = RunKnn(settings, false);
  const SKnnOutput plain = RunKnn(settings, true);
  if (indexed.learned != plain.learned || indexed.results != plain.results) std::abort();
  return 0;
}
