/*
 * Compares two ways of scoring naive Bayes on the real corpora: the threaded path with its scoring
 * factors, and a one-thread reference that walks the occurrence records. RunBayes drives a fresh
 * engine and model through stop words, training and classification, and returns the learned
 * diagnostics, the results text and the document count. For each setting both outputs must match
 * as text.
 */
#include <gtest/gtest.h>

#include <string>

#include "bayes/bayes_model.h"
#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"
#include "settings/postavke.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CorporaDir;
using testing_support::CRecordingMessages;

struct BayesOutputs {
  std::string learned;
  std::string results;
  int32_t documents = 0;
};

// `reference`: one thread, and scores by walking the occurrence records.
BayesOutputs RunBayes(const CPostavke& settings, bool reference) {
  CNullProgressSink progress;
  CRecordingMessages messages;
  // The engine holds pointers to the settings and the model, both locals of this function, so they
  // outlive every engine call made here.
  CClassifierEngine engine(progress, messages);
  engine.SetThreaded(!reference);
  CBayesModel model;
  model.SetReferenceScoring(reference);
  engine.m_pPostavke = &settings;
  engine.m_pBayesModel = &model;
  // Loading stop words, then training and only then classifying is the order the engine needs.
  engine.LoadStopWords();
  engine.TrainBayes();
  const auto results = engine.ClassifyBayes();
  // Any message recorded during the run, such as a missing file, fails the comparison.
  EXPECT_TRUE(messages.messages.empty());
  return {model.DiagnosticsText(), results->ResultsText(), results->m_nDocuments};
}

// The two-thread passes with their scoring factors give exactly what one
// thread walking the occurrence records gives, on the real corpora.
TEST(RealCorpora, NaiveBayesFastScoringMatchesTheWalk) {
  SORTILO_REQUIRE_CORPORA();
  testing_support::CScopedWorkDir dir;
  testing_support::LinkFiles(CorporaDir(), dir.path());
  struct Case {
    int32_t dataset;
    int32_t useStopWords;
    int32_t minWordLength;
    int32_t minOccurrences;
    int32_t documents;
  };
  // Each case gives dataset, stop-word flag, minimum word length, minimum occurrences and the
  // expected document count; dataset 0 gives 3019 under both word filters.
  const Case cases[] = {{0, 1, 4, 3, 3019}, {1, 0, 3, 1, 325}, {2, 1, 4, 7, 224}, {0, 0, 5, 2, 3019}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataset);
    CPostavke settings;
    settings.m_nDataset = c.dataset;
    settings.m_bUseStopWords = c.useStopWords;
    settings.m_nMinWordLength = c.minWordLength;
    settings.m_nMinOccurrences = c.minOccurrences;
    const BayesOutputs fast = RunBayes(settings, false);
    const BayesOutputs plain = RunBayes(settings, true);
    EXPECT_EQ(fast.documents, c.documents);
    EXPECT_EQ(fast.learned, plain.learned);
    EXPECT_EQ(fast.results, plain.results);
  }
}

}  // namespace
