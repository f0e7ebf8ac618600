#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "knn/sound_knn.h"
#include "settings/postavke.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CRecordingMessages;
using testing_support::CScopedWorkDir;
using testing_support::WriteFile;

// Two training documents and one test document, small enough to work the
// scores out by hand:
//   A: "apple banana apple"   B: "banana cherry"   test: "apple cherry"
// With the length rule and a minimum length of 2 every word is kept.
void WriteTinyCorpus() {
  WriteFile("MedlineTrainingK31.txt",
            ".I 1\r\n.C\r\nA\r\n.W\r\nApple, banana apple.\r\n.I 2\r\n.C\r\nB\r\n.W\r\nbanana cherry\r\n");
  WriteFile("MedlineTestK31.txt", ".I 7\r\n.C\r\nA\r\n.W\r\napple cherry\r\n");
  WriteFile("english.stop.txt", "the\r\n");
}

SPredictionSet TrainAndClassify(CSoundClassifier& classifier) {
  CNullProgressSink progress;
  CRecordingMessages messages;
  CClassifierEngine engine(progress, messages);
  CPostavke settings;
  settings.m_nDataset = 2;
  settings.m_bUseStopWords = 0;
  settings.m_nMinWordLength = 2;
  engine.m_pPostavke = &settings;
  engine.LoadStopWords();
  EXPECT_TRUE(classifier.Train(engine));
  auto set = classifier.Classify(engine);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_TRUE(set.has_value());
  return set ? std::move(*set) : SPredictionSet{};
}

double ScoreOf(const SDocumentPrediction& document, const std::string& name) {
  for (const auto& [category, score] : document.scores) {
    if (category == name) return score;
  }
  ADD_FAILURE() << "no score for " << name;
  return 0.0;
}

// Single-best decisions (two training documents give no useful folds).
SSoundOptions TinyOptions(SSoundOptions::BayesModel model) {
  SSoundOptions options;
  options.bayesModel = model;
  options.alpha = 1.0;
  options.bayesTfIdf = false;
  options.bayesMinOccurrences = 1;
  options.knnMinOccurrences = 1;
  options.decision = SSoundOptions::Decision::Single;
  return options;
}

TEST(SoundClassifiers, NaiveBayesScoresMatchHandWorkedValues) {
  CScopedWorkDir dir;
  WriteTinyCorpus();
  // Counts: A apple 2 banana 1 (3 words), B banana 1 cherry 1 (2 words), V 3, alpha 1.
  struct Case {
    SSoundOptions::BayesModel model;
    double a;
    double b;
  };
  const Case cases[] = {
      // One-vs-rest: ln P(w | c) - ln P(w | not c) summed, prior odds 1:1.
      //   A: apple ln((3/6)/(1/5)), cherry ln((1/6)/(2/5)): ln(25/24); B the opposite.
      {SSoundOptions::BayesModel::OneVsRest, std::log(25.0 / 24.0), std::log(24.0 / 25.0)},
      // Complement: -ln P(w | not c) / sum over the vocabulary of |ln P(w | not c)|.
      //   not A = B: 1/5, 2/5, 2/5; not B = A: 3/6, 2/6, 1/6.
      {SSoundOptions::BayesModel::Complement, std::log(12.5) / std::log(31.25), std::log(12.0) / std::log(36.0)},
      // Multinomial posterior: A 1/2 * 3/6 * 1/6 = 1/12 against B 1/2 * 1/5 * 2/5 = 2/25.
      {SSoundOptions::BayesModel::Multinomial, 25.0 / 49.0, 24.0 / 49.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(BayesModelName(c.model));
    const auto classifier = MakeSoundBayes(TinyOptions(c.model));
    const SPredictionSet set = TrainAndClassify(*classifier);
    ASSERT_EQ(set.documents.size(), 1u);
    const auto& document = set.documents[0];
    EXPECT_EQ(document.number, 7);
    EXPECT_EQ(document.trueNames, std::vector<std::string>{"A"});
    EXPECT_EQ(document.decided, std::vector<std::string>{"A"});
    EXPECT_NEAR(ScoreOf(document, "A"), c.a, 1e-6);
    EXPECT_NEAR(ScoreOf(document, "B"), c.b, 1e-6);
    EXPECT_EQ(document.scores.front().first, "A");  // ranked best first
  }
}

TEST(SoundClassifiers, KnnScoresAreSharesOfSquaredCosines) {
  CScopedWorkDir dir;
  WriteTinyCorpus();
  // idf ln((1 + 2) / (1 + df)) + 1: apple and cherry i = 1 + ln 1.5, banana 1.
  // Sublinear tf: apple twice in A weighs 1 + ln 2.
  const double i = 1.0 + std::log(1.5);
  const double a = i * (1.0 + std::log(2.0));
  // The test vector is (apple i, cherry i) / (i sqrt 2).
  const double simA = a / std::sqrt(2.0) / std::sqrt(a * a + 1.0);
  const double simB = i / std::sqrt(2.0) / std::sqrt(1.0 + i * i);
  SSoundOptions options = TinyOptions(SSoundOptions::BayesModel::OneVsRest);
  options.k = 2;
  const auto classifier = MakeSoundKnn(options);
  const SPredictionSet set = TrainAndClassify(*classifier);
  ASSERT_EQ(set.documents.size(), 1u);
  const auto& document = set.documents[0];
  const double votes = simA * simA + simB * simB;
  EXPECT_NEAR(ScoreOf(document, "A"), simA * simA / votes, 1e-6);
  EXPECT_NEAR(ScoreOf(document, "B"), simB * simB / votes, 1e-6);
  EXPECT_EQ(document.decided, std::vector<std::string>{"A"});

  // With k 1 only the nearest votes; B has no score and is not ranked.
  options.k = 1;
  const auto nearest = MakeSoundKnn(options);
  const SPredictionSet one = TrainAndClassify(*nearest);
  ASSERT_EQ(one.documents[0].scores.size(), 1u);
  EXPECT_NEAR(one.documents[0].scores[0].second, 1.0, 1e-6);
}

TEST(SoundClassifiers, KnnWithSelectedWordsUsesOnlyThem) {
  CScopedWorkDir dir;
  WriteTinyCorpus();
  // apple (only in A) and cherry (only in B) both have chi-square 2, banana
  // (in both) 0: one word keeps apple, the earlier term. The test vector is
  // then apple alone, B shares no word with it and gets no vote.
  SSoundOptions options = TinyOptions(SSoundOptions::BayesModel::OneVsRest);
  options.k = 2;
  options.knnFeatures = 1;
  const auto classifier = MakeSoundKnn(options);
  const SPredictionSet set = TrainAndClassify(*classifier);
  ASSERT_EQ(set.documents.size(), 1u);
  ASSERT_EQ(set.documents[0].scores.size(), 1u);
  EXPECT_EQ(set.documents[0].scores[0].first, "A");
  EXPECT_NEAR(set.documents[0].scores[0].second, 1.0, 1e-6);
  EXPECT_EQ(classifier->Choice(), "1 rije\xE8i najja\xE8" "e vezanih uz kategorije (hi-kvadrat)");
}

TEST(SoundClassifiers, MissingCorpusGivesNothingAndNamesTheFile) {
  CScopedWorkDir dir;
  CNullProgressSink progress;
  CRecordingMessages messages;
  CClassifierEngine engine(progress, messages);
  CPostavke settings;
  engine.m_pPostavke = &settings;
  const auto classifier = MakeSoundBayes(SSoundOptions{});
  EXPECT_FALSE(classifier->Train(engine));
  EXPECT_FALSE(classifier->Classify(engine).has_value());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("MedlineTrainingK31.txt nije na\xF0" "ena"), std::string::npos);
}

}  // namespace
