// The sound variants on any training and test file (the input cut at its
// first 0x00 byte): naive Bayes (its three models) and k-NN learn with
// cross-validated thresholds and classify the test file, and each test
// document judged alone must get the decision the pass gave it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bayes/sound_bayes.h"
#include "fuzz/pass_fuzz_common.h"
#include "knn/sound_knn.h"
#include "settings/sound_options.h"
#include "tests/support/record_texts.h"

namespace {

std::string CategoryString(const std::vector<std::string>& names) {
  std::string decided;
  for (const auto& name : names) decided += names.size() > 1 ? name + ";" : name;
  return decided;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzzing::kPassBudget) return -1;  // not added to the corpus
  const fuzzing::SPassInput input = fuzzing::WritePassCorpus(data, size);

  SSoundOptions options;
  options.useStopWords = false;
  options.minWordLength = 2;
  options.folds = 2 + static_cast<int32_t>(size % 3);
  options.bayesMinOccurrences = options.knnMinOccurrences = 1 + static_cast<int32_t>(size % 2);
  options.k = 1 + static_cast<int32_t>(size % 7);
  options.decision = size % 4 == 0 ? SSoundOptions::Decision::Single : SSoundOptions::Decision::Multi;
  options.knnFeatures = size % 3 == 0 ? 3 : SSoundOptions::kAllFeatures;
  options.bayesModel = static_cast<SSoundOptions::BayesModel>(size % 3);
  options.bayesTfIdf = size % 5 == 0 ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Off;
  options.bayesIdf = size % 10 == 5 ? SSoundOptions::Toggle::Off : SSoundOptions::Toggle::On;
  options.knnChiWeights = size % 6 == 1 ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Off;

  // What the test file holds after its first Ctrl-Z is no part of it.
  std::string_view testText = input.test;
  if (const size_t eof = testText.find('\x1A'); eof != std::string_view::npos) testText = testText.substr(0, eof);
  const std::vector<std::string> texts = testing_support::RecordTexts(testText);

  for (const bool knn : {false, true}) {
    fuzzing::SQuietEngine quiet(input.settings);
    const auto classifier = knn ? MakeSoundKnn(options) : MakeSoundBayes(options);
    if (!classifier->Train(quiet.engine)) std::abort();
    const auto predictions = classifier->Classify(quiet.engine);
    if (!predictions) std::abort();
    const CWordFilter filter = quiet.engine.WordFilter();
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
