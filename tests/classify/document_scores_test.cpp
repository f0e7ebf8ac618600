/*
 * Checks that scoring one document on its own with ScoreBayesDocument or ScoreKnnDocument gives
 * the decision the engine's full classification pass gave it, on each demo corpus. It also checks
 * that the ranked scores come in non-increasing order, that the Bayes ranking lists every
 * category, and that the k-NN tallies add up to at most k. A last test trains on a tiny sport and
 * weather corpus and checks that a clear sport text ranks sport first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bayes/bayes_document.h"
#include "bayes/bayes_model.h"
#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "evaluation/classification_results.h"
#include "knn/knn_document.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "tests/support/record_texts.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;

// The text of every record of a corpus file, its lines joined by LF.
std::vector<std::string> RecordTexts(const std::string& path) {
  // A failed read is recorded as a test failure, but an empty list is still returned so the
  // caller's ASSERT stops the test.
  const auto text = ReadCorpusFile(path);
  EXPECT_TRUE(text) << path;
  if (!text) return {};
  return testing_support::RecordTexts(*text);
}

// On the demo corpora, every test document scored alone gets the decision
// the classification pass gave it.
class DocumentScores : public ::testing::TestWithParam<int> {};

TEST_P(DocumentScores, OneDocumentAloneDecidesAsThePass) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  CPostavke settings;
  settings.m_nDataset = GetParam();
  CNullProgressSink progress;
  CNullMessageSink messages;
  CClassifierEngine engine(progress, messages);
  engine.m_pPostavke = &settings;
  engine.LoadStopWords();
  const std::vector<std::string> texts = RecordTexts(CorpusFor(settings.m_nDataset)->testFile);
  ASSERT_FALSE(texts.empty());

  // Both models are trained on one engine, each installed in its pointer before its Train call.
  // Each pass returns one result per test record, in record order.
  CBayesModel bayes;
  engine.m_pBayesModel = &bayes;
  engine.TrainBayes();
  const auto bayesResults = engine.ClassifyBayes();
  CKnnModel knn;
  engine.m_pKnnModel = &knn;
  engine.TrainKnn();
  const auto knnResults = engine.ClassifyKnn();
  // These size checks let the i-th result be paired with the i-th record text below.
  ASSERT_EQ(bayesResults->m_lstDocuments.size(), texts.size());
  ASSERT_EQ(knnResults->m_lstDocuments.size(), texts.size());

  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const SDocumentScores nb = ScoreBayesDocument(bayes, engine.WordFilter(), texts[i]);
    EXPECT_EQ(nb.decision, bayesResults->m_lstDocuments[i]->m_strClassified);
    // The Bayes ranking lists every category of the model, not only the leading ones.
    ASSERT_EQ(nb.ranked.size(), bayes.m_Categories.size());
    for (size_t r = 1; r < nb.ranked.size(); ++r) EXPECT_GE(nb.ranked[r - 1].score, nb.ranked[r].score);

    const SDocumentScores kn = ScoreKnnDocument(knn, engine.WordFilter(), texts[i], settings.m_nK,
                                                settings.m_nMinOccurrences);
    EXPECT_EQ(kn.decision, knnResults->m_lstDocuments[i]->m_strClassified);
    double votes = 0.0;
    for (const auto& tally : kn.ranked) votes += tally.score;
    // The k-NN tallies together never exceed k.
    EXPECT_LE(votes, settings.m_nK);
    for (size_t r = 1; r < kn.ranked.size(); ++r) EXPECT_GE(kn.ranked[r - 1].score, kn.ranked[r].score);
  }
}

INSTANTIATE_TEST_SUITE_P(DemoCorpora, DocumentScores, ::testing::Values(0, 1, 2));

TEST(DocumentScoresBayes, AnObviousDocumentLeadsWithItsCategory) {
  CScopedWorkDir dir;
  // Writes the corpus under the training file name the default dataset reads, since m_nDataset is
  // left unset.
  testing_support::WriteFile("MedlineTrainingK31.txt", testing_support::kSportWeatherCorpus);
  CPostavke settings;
  // Without stop words, with two-letter words and single occurrences, the few words of the tiny
  // corpus all survive.
  settings.m_bUseStopWords = 0;
  settings.m_nMinWordLength = 2;
  settings.m_nMinOccurrences = 1;
  CNullProgressSink progress;
  CNullMessageSink messages;
  CClassifierEngine engine(progress, messages);
  engine.m_pPostavke = &settings;
  CBayesModel bayes;
  engine.m_pBayesModel = &bayes;
  engine.TrainBayes();
  const SDocumentScores scores = ScoreBayesDocument(bayes, engine.WordFilter(), "A late goal in the football match\r\n");
  EXPECT_EQ(scores.decision, "sport");
  ASSERT_EQ(scores.ranked.size(), 2u);
  EXPECT_EQ(scores.ranked[0].category, "sport");
  // The lead must be strict; a tie would not show that sport is preferred.
  EXPECT_GT(scores.ranked[0].score, scores.ranked[1].score);
}

}  // namespace
