// Whole small passes on any training and test file (the input cut at its
// first 0x00 byte): naive Bayes trains and classifies, and k-NN does both
// with the indexed search and with the plain scan, which must agree on
// every file they write. An input is held to kPassBudget bytes and every
// pass runs on the calling thread, so that an execution stays short: the
// plain scan costs the product of the two files' records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "fuzz/pass_fuzz_common.h"
#include "knn/knn_model.h"

namespace {

struct SKnnOutput {
  std::string learned;
  std::string results;
};

SKnnOutput RunKnn(const CPostavke& settings, bool plain) {
  fuzzing::SQuietEngine quiet(settings);
  CKnnModel model;
  model.SetPlainSearch(plain);
  quiet.engine.m_pKnnModel = &model;
  quiet.engine.TrainKnn();
  SKnnOutput output;
  output.learned = model.DiagnosticsText();
  output.results = quiet.engine.ClassifyKnn()->ResultsText();
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzzing::kPassBudget) return -1;  // not added to the corpus
  fuzzing::SPassInput input = fuzzing::WritePassCorpus(data, size);
  CPostavke& settings = input.settings;
  settings.m_nMinOccurrences = 1 + static_cast<int32_t>(size % 3);
  settings.m_nK = static_cast<int16_t>(1 + size % 5);

  {
    fuzzing::SQuietEngine quiet(settings);
    CBayesModel model;
    quiet.engine.m_pBayesModel = &model;
    quiet.engine.TrainBayes();
    (void)model.DiagnosticsText();
    (void)quiet.engine.ClassifyBayes()->ResultsText();
  }

  const SKnnOutput indexed = RunKnn(settings, false);
  const SKnnOutput plain = RunKnn(settings, true);
  if (indexed.learned != plain.learned || indexed.results != plain.results) std::abort();
  return 0;
}
