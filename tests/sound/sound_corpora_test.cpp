#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "knn/sound_knn.h"
#include "settings/postavke.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CorporaDir;
using testing_support::CRecordingMessages;

// Micro-averaged F1 over (document, category) pairs.
double MicroF1(const SPredictionSet& set) {
  double tp = 0, fp = 0, fn = 0;
  for (const auto& d : set.documents) {
    const auto has = [](const std::vector<std::string>& names, const std::string& n) {
      return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (const auto& n : d.decided) (has(d.trueNames, n) ? tp : fp) += 1;
    for (const auto& n : d.trueNames) fn += has(d.decided, n) ? 0 : 1;
  }
  return 2 * tp / (2 * tp + fp + fn);
}

struct SSoundRun {
  double microF1 = 0.0;
  std::string choice;
};

SSoundRun RunSound(bool knn, int32_t dataset) {
  CNullProgressSink progress;
  CRecordingMessages messages;
  CClassifierEngine engine(progress, messages);
  const SSoundOptions options;  // the documented defaults
  CPostavke settings;
  settings.m_nDataset = dataset;
  settings.m_bUseStopWords = options.useStopWords ? 1 : 0;
  settings.m_nMinWordLength = options.minWordLength;
  engine.m_pPostavke = &settings;
  engine.LoadStopWords();
  const auto classifier = knn ? MakeSoundKnn(options) : MakeSoundBayes(options);
  EXPECT_TRUE(classifier->Train(engine));
  const auto set = classifier->Classify(engine);
  EXPECT_TRUE(messages.messages.empty());
  return {set ? MicroF1(*set) : 0.0, classifier->Choice()};
}

// Quality floors of the sound variants with their defaults (settings and
// decision chosen on the training file) and the shared stop-word list: a
// change that makes them worse fails here.
TEST(SoundRealCorpora, MicroF1Floors) {
  SORTILO_REQUIRE_CORPORA();
  testing_support::CScopedWorkDir dir;
  testing_support::LinkFiles(CorporaDir(), dir.path());
  struct Case {
    bool knn;
    int32_t dataset;
    double floor;
  };
  const Case cases[] = {
      {false, 0, 0.85},  // Reuters naive Bayes (0.8545 measured)
      {true, 0, 0.875},  // Reuters k-NN (0.8822)
      {false, 1, 0.62},  // Medline naive Bayes
      {true, 1, 0.64},   // Medline k-NN (0.6523: single decisions, as the training file has)
      {false, 2, 0.885}, // Medline bez K31 naive Bayes (0.8884)
      {true, 2, 0.87},   // Medline bez K31 k-NN (0.8750)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.knn ? "k-NN " : "naive Bayes ") + std::to_string(c.dataset));
    const SSoundRun run = RunSound(c.knn, c.dataset);
    EXPECT_GE(run.microF1, c.floor);
  }
}

}  // namespace
