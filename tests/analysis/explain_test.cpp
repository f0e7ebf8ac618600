/*
 * Checks that each explanation of a decision agrees with the scores its classifier computed. It
 * covers the engine's own naive Bayes and k-NN models and the sound Bayes and k-NN classifiers
 * built from SSoundOptions. The ExplainOnDemo fixture runs once per demo dataset: it copies the
 * demo corpus into a scratch folder, points the engine at the settings, loads stop words and reads
 * that corpus's test texts. Each test trains one model, explains every test text and rebuilds the
 * explained score from its listed parts, words or neighbours. CheckBayes holds the margin and
 * ordering checks that both Bayes kinds share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/explain.h"
#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "settings/postavke.h"
#include "tests/support/record_texts.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;

// The texts of a corpus's test records, lines joined by LF.
std::vector<std::string> TestTexts(int32_t dataset) {
  // Returns an empty list when the test file cannot be read, which the fixture's ASSERT_FALSE in
  // SetUp then reports.
  const auto text = ReadCorpusFile(CorpusFor(dataset)->testFile);
  if (!text) return {};
  return testing_support::RecordTexts(*text);
}

// Equal to rounding: the scores pass through floats.
void ExpectNear(double expected, double actual) {
  // The tolerance is relative, with a floor: 1e-4 times |expected|, but never below 1e-4. An
  // expected 250 allows 0.025, and an expected 0.003 still allows 1e-4.
  EXPECT_NEAR(expected, actual, 1e-4 * std::max(1.0, std::fabs(expected)));
}

// Every part of a naive Bayes explanation adds up to the decision's margin,
// and the words are ordered by their part.
void CheckBayes(const SExplanation& e, bool logOfRatio) {
  // Without a runner-up there is no margin to rebuild, for example when only one category is in
  // play.
  if (e.runnerUp.empty()) return;
  if (logOfRatio) {
    // The log of the ratio exists only when both scores are positive and the decided one is
    // finite. When a product underflowed to zero or overflowed to infinity, the margin check is
    // skipped, but the word sum below still runs.
    if (e.decidedScore > 0.0 && e.runnerUpScore > 0.0 && std::isfinite(e.decidedScore)) {
      ExpectNear(std::log(e.decidedScore / e.runnerUpScore), e.sumOfParts);
    }
  } else {
    // For variants whose scores are not products of probabilities, the margin is the plain
    // difference of the two scores.
    ExpectNear(e.decidedScore - e.runnerUpScore, e.sumOfParts);
  }
  // The base plus every word's part must rebuild sumOfParts. The parts must also be non-increasing
  // down the list, which the two-word prefix check in the first test relies on.
  double sum = e.base;
  for (size_t i = 0; i < e.words.size(); ++i) {
    sum += e.words[i].part;
    if (i > 0) EXPECT_GE(e.words[i - 1].part, e.words[i].part);
  }
  ExpectNear(e.sumOfParts, sum);
}

// The parameter is the dataset index; INSTANTIATE_TEST_SUITE_P at the end runs 0, 1 and 2.
class ExplainOnDemo : public ::testing::TestWithParam<int32_t> {
 protected:
  // The corpus is copied first, so the test file exists when TestTexts reads it. The engine gets
  // its settings pointer before LoadStopWords is called.
  void SetUp() override {
    testing_support::CopyDemoCorpus(m_dir.path());
    m_settings.m_nDataset = GetParam();
    m_engine.m_pPostavke = &m_settings;
    m_engine.LoadStopWords();
    m_texts = TestTexts(GetParam());
    ASSERT_FALSE(m_texts.empty());
  }
  CScopedWorkDir m_dir;
  CPostavke m_settings;
  CNullProgressSink m_progress;
  CNullMessageSink m_messages;
  // The engine holds the two sinks by reference. They are declared above it, so they are built
  // before it and destroyed after it.
  CClassifierEngine m_engine{m_progress, m_messages};
  std::vector<std::string> m_texts;
};

TEST_P(ExplainOnDemo, FaithfulBayesFactorsMultiplyToTheScores) {
  CBayesModel model;
  m_engine.m_pBayesModel = &model;
  m_engine.TrainBayes();
  const CWordFilter filter = m_engine.WordFilter();
  for (const auto& text : m_texts) {
    // A limit of 0 gives the full word list; the same text with a limit of 2, further down, must
    // give a prefix of it.
    const SExplanation e = ExplainBayes(model, filter, text, 0);
    ASSERT_FALSE(e.decided.empty());
    CheckBayes(e, true);
    // Against another category (a document's true one): the same sums with
    // it in the runner-up's place.
    const std::string other = model.m_Categories.m_lstCategories.back().m_strName;
    if (other != e.decided) {
      const SExplanation against = ExplainBayes(model, filter, text, 0, other);
      EXPECT_EQ(against.runnerUp, other);
      CheckBayes(against, true);
    }
    // The listed factors are the product's own: prior times every factor.
    const int32_t d = model.m_Categories.IndexOf(e.decided);
    double logScore = std::log(static_cast<double>(model.m_Categories.m_lstCategories[static_cast<size_t>(d)].m_fPrior));
    for (const auto& w : e.words) logScore += w.count * std::log(w.decidedWeight);
    if (e.decidedScore > 0.0) ExpectNear(std::log(e.decidedScore), logScore);
    // A shorter list keeps the most telling words.
    const SExplanation top = ExplainBayes(model, filter, text, 2);
    ASSERT_LE(top.words.size(), 2u);
    // Because the full list is sorted by part, the two-word list must equal its first two entries.
    for (size_t i = 0; i < top.words.size(); ++i) EXPECT_EQ(e.words[i].word, top.words[i].word);
  }
}

TEST_P(ExplainOnDemo, FaithfulKnnNeighboursGiveTheVotesAndDistances) {
  CKnnModel model;
  m_engine.m_pKnnModel = &model;
  m_engine.TrainKnn();
  const CWordFilter filter = m_engine.WordFilter();
  for (const auto& text : m_texts) {
    // k and the minimum occurrence count come from the same settings TrainKnn used.
    const SExplanation e = ExplainKnn(model, filter, text, m_settings.m_nK, m_settings.m_nMinOccurrences, 0);
    ASSERT_TRUE(e.knn);
    // The neighbours are the slots the vote counted: their votes for the
    // decided category make its score.
    double votes = 0.0;
    for (const auto& neighbour : e.neighbours) {
      // Only neighbours whose counted slot is the decided category add to its vote total.
      if (neighbour.slotCategory == e.decided) votes += neighbour.vote;
      // For this model, each neighbour's parts add up to the square of its closeness.
      ExpectNear(static_cast<double>(neighbour.closeness) * neighbour.closeness, neighbour.sumOfParts);
      EXPECT_NE(neighbour.number, 0);
      // The slot a neighbour voted through must be one of that neighbour's own categories.
      EXPECT_NE(std::find(neighbour.categories.begin(), neighbour.categories.end(), neighbour.slotCategory),
                neighbour.categories.end());
    }
    // This is exact equality, not ExpectNear: the explained votes must be the very numbers the
    // score was summed from.
    EXPECT_EQ(e.decidedScore, votes);
    // The explanation lists one neighbour per model slot whose value is non-zero; zero-valued
    // slots are left out.
    EXPECT_EQ(e.neighbours.size(), model.m_lstNeighbours.size() -
                                       std::count_if(model.m_lstNeighbours.begin(), model.m_lstNeighbours.end(),
                                                     [](const CScoredCategory& s) { return s.m_fValue == 0.0f; }));
    // Neighbours are listed by non-decreasing closeness.
    for (size_t n = 1; n < e.neighbours.size(); ++n) EXPECT_LE(e.neighbours[n - 1].closeness, e.neighbours[n].closeness);
  }
}

// Shared sound options: k is 5 and the centroid share is 0. The other fields keep SSoundOptions'
// defaults, and each test sets the ones it varies.
SSoundOptions Options(SSoundOptions::BayesModel model) {
  SSoundOptions options;
  options.bayesModel = model;
  options.k = 5;
  options.knnCentroid = 0;  // the votes alone
  return options;
}

// Runs every combination of three Bayes models and three feature variants, nine in all.
// SCOPED_TRACE names each combination by the model's enum value times three plus the variant.
TEST_P(ExplainOnDemo, SoundBayesPartsAddUpToTheLogScores) {
  for (const auto model : {SSoundOptions::BayesModel::Multinomial, SSoundOptions::BayesModel::Complement,
                           SSoundOptions::BayesModel::OneVsRest}) {
    for (const int variant : {0, 1, 2}) {  // counts, tf-idf, counts with standardised scores
      SCOPED_TRACE(static_cast<int>(model) * 3 + variant);
      SSoundOptions options = Options(model);
      options.bayesTfIdf = variant == 1 ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Off;
      options.bayesStandardise = variant == 2 ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Off;
      // Only the multinomial model without standardised scores is checked as a log of the ratio of
      // its scores. Every other combination is checked as a plain difference.
      const bool posteriors = model == SSoundOptions::BayesModel::Multinomial && variant != 2;
      const auto classifier = MakeSoundBayes(options);
      ASSERT_TRUE(classifier->Train(m_engine));
      for (const auto& text : m_texts) {
        const SExplanation e = ExplainSound(*classifier, m_engine.WordFilter(), text, 0);
        ASSERT_FALSE(e.decided.empty());
        CheckBayes(e, posteriors);
        // The forced runner-up is the last name in the classifier's own vocabulary categories, not
        // the engine's.
        const std::string other = classifier->Vocabulary().Categories().back();
        if (other != e.decided) {
          const SExplanation against = ExplainSound(*classifier, m_engine.WordFilter(), text, 0, other);
          EXPECT_EQ(against.runnerUp, other);
          CheckBayes(against, posteriors);
        }
      }
    }
  }
}

TEST_P(ExplainOnDemo, SoundKnnVotesAndSharedWordsAddUp) {
  for (const auto vote : {SSoundOptions::Vote::Similarity, SSoundOptions::Vote::Squared}) {
    SCOPED_TRACE(VoteName(vote));
    SSoundOptions options = Options(SSoundOptions::BayesModel::Multinomial);
    options.vote = vote;
    const auto classifier = MakeSoundKnn(options);
    ASSERT_TRUE(classifier->Train(m_engine));
    for (const auto& text : m_texts) {
      const SExplanation e = ExplainSound(*classifier, m_engine.WordFilter(), text, 0);
      double share = 0.0;
      for (const auto& neighbour : e.neighbours) {
        // In the sound k-NN, a neighbour's parts add up to its closeness itself, not its square as
        // in the engine's k-NN.
        ExpectNear(neighbour.closeness, neighbour.sumOfParts);
        for (const auto& name : neighbour.categories) {
          // A neighbour with several categories gives its vote to each of them, so every neighbour
          // listing the decided category adds its full vote to the share.
          if (name == e.decided) share += neighbour.vote;
        }
      }
      // With no neighbours there is no share to compare.
      if (!e.neighbours.empty()) ExpectNear(e.decidedScore, share);
    }
  }
}

// With the centroids mixed in, the shares and the centroid's cosine make
// the score, and both outputs name them.
TEST_P(ExplainOnDemo, SoundKnnCentroidPartAddsUp) {
  SSoundOptions options = Options(SSoundOptions::BayesModel::Multinomial);
  // The centroid share is given in percent: 75 becomes the centroidWeight of 0.75 checked below.
  options.knnCentroid = 75;
  const auto classifier = MakeSoundKnn(options);
  ASSERT_TRUE(classifier->Train(m_engine));
  for (const auto& text : m_texts) {
    const SExplanation e = ExplainSound(*classifier, m_engine.WordFilter(), text, 0);
    // Texts left undecided have nothing to rebuild and are skipped.
    if (e.decided.empty()) continue;
    EXPECT_DOUBLE_EQ(e.centroidWeight, 0.75);
    double share = 0.0;
    for (const auto& neighbour : e.neighbours) {
      for (const auto& name : neighbour.categories) {
        if (name == e.decided) share += neighbour.vote;
      }
    }
    // The score mixes the two parts as 0.25 × votes + 0.75 × cosine. For example, a share of 2 and
    // a centroid similarity of 0.4 give 0.5 + 0.3 = 0.8.
    ExpectNear(e.decidedScore, 0.25 * share + 0.75 * e.centroidSimilarity);
    // Both the text output and the JSON output must name the centroid part.
    EXPECT_NE(ExplanationText(e).find("centroid kategorije"), std::string::npos);
    EXPECT_NE(ExplanationJson(e).find("\"centroid_similarity\": "), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpora, ExplainOnDemo, ::testing::Values(0, 1, 2));

}  // namespace
