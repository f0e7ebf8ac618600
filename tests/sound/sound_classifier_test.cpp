#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/explain.h"
#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "knn/sound_knn.h"
#include "parallel/worker_pool.h"
#include "settings/postavke.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CRecordingMessages;
using testing_support::CScopedWorkDir;
using testing_support::WriteFile;

STermDocument TermDocument(std::vector<int32_t> categories, std::vector<std::pair<int32_t, int32_t>> terms) {
  STermDocument d;
  d.categories = std::move(categories);
  d.terms = std::move(terms);
  return d;
}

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

// Single-best decisions and every setting given (two training documents
// give no useful folds).
SSoundOptions TinyOptions(SSoundOptions::BayesModel model) {
  SSoundOptions options;
  options.bayesModel = model;
  options.alpha = 1.0;
  options.bayesTfIdf = SSoundOptions::Toggle::Off;
  options.bayesMinOccurrences = 1;
  options.knnMinOccurrences = 1;
  options.vote = SSoundOptions::Vote::Squared;
  options.knnCentroid = 0;
  options.knnChiWeights = SSoundOptions::Toggle::Off;
  options.knnCentroidScale = SSoundOptions::Toggle::Off;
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

// Words of code page 1250 letters: the faithful word rule reads "čar" and
// "žar" as one word "ar" and decides the embers for charm; the letter rule
// keeps them apart, in the file it reads and in a text it is given (whatever
// rule the filter handed to it has), and explains by its own words.
TEST(SoundClassifiers, LetterWordsKeepCodePageWordsApart) {
  CScopedWorkDir dir;
  WriteFile("MedlineTrainingK31.txt", testing_support::kCharmEmbersTraining);
  WriteFile("MedlineTestK31.txt", testing_support::kCharmEmbersTest);
  WriteFile("english.stop.txt", "i\r\n");
  CNullProgressSink progress;
  CRecordingMessages messages;
  CClassifierEngine engine(progress, messages);
  CPostavke settings;
  settings.m_nDataset = 2;
  settings.m_bUseStopWords = 1;
  engine.m_pPostavke = &settings;
  engine.LoadStopWords();
  const std::string embers = "\x8E" "ar, \x9E" "ar, \x9E" "ar!";
  struct Case {
    EWordRule words;
    std::vector<std::string> decided;  // records 10 and 11
    std::string embersDecided;
  };
  const Case cases[] = {{EWordRule::Faithful, {"kultura", "kultura"}, "kultura"},
                        {EWordRule::Letters, {"vatra", "kultura"}, "vatra"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WordRuleName(c.words));
    SSoundOptions options = TinyOptions(SSoundOptions::BayesModel::Multinomial);
    options.words = c.words;
    const auto classifier = MakeSoundBayes(options);
    ASSERT_TRUE(classifier->Train(engine));
    const auto set = classifier->Classify(engine);
    ASSERT_TRUE(set.has_value());
    std::vector<std::string> decided;
    for (const auto& document : set->documents) decided.push_back(document.decided.at(0));
    EXPECT_EQ(decided, c.decided);
    EXPECT_EQ(classifier->Vocabulary().Find("ar", HashWord("ar")) >= 0, c.words == EWordRule::Faithful);
    EXPECT_NE(set->algorithm.find(c.words == EWordRule::Letters ? "words: letters" : "words: a-z"), std::string::npos);
    const CWordFilter faithfulFilter = engine.WordFilter();
    EXPECT_EQ(classifier->ScoreText(faithfulFilter, embers).decision, c.embersDecided);
    const SExplanation why = ExplainSound(*classifier, faithfulFilter, embers, 0);
    ASSERT_EQ(why.words.size(), 1u);
    EXPECT_EQ(why.words[0].word, c.words == EWordRule::Letters ? "\x9E" "ar" : "ar");
    EXPECT_EQ(why.wordRule, c.words);
  }
  EXPECT_TRUE(messages.messages.empty());
}

// The cross-validation counts raw counts once per fold and drops the rarer
// words for a higher minimum: every field must equal a count of its own,
// the sums included (words spread over categories, a document of two
// categories, one without a known one, a count past float's whole numbers).
TEST(SoundClassifiers, NaiveBayesCountsForAHigherMinimumEqualACountOfTheirOwn) {
  const std::vector<STermDocument> documents{
      TermDocument({0}, {{0, 1}, {1, 2}, {4, 1}}),         TermDocument({1}, {{1, 1}, {2, 3}, {5, 1}}),
      TermDocument({0, 2}, {{0, 1}, {3, 2}, {5, 1}}),      TermDocument({-1}, {{2, 1}, {3, 1}, {6, 1}}),
      TermDocument({2}, {{3, 16777217}, {4, 1}, {6, 4}}), TermDocument({1}, {{1, 1}, {6, 1}}),
  };
  const std::vector<size_t> positions{0, 1, 2, 3, 4, 5};
  SSoundOptions options;
  options.bayesTfIdf = SSoundOptions::Toggle::Off;
  options.bayesMinOccurrences = 1;
  const SBayesCounts every = CountForBayes(documents, positions, 8, 3, options);
  for (const int32_t minimum : {2, 3, 5}) {
    SCOPED_TRACE(minimum);
    options.bayesMinOccurrences = minimum;
    const SBayesCounts counted = CountForBayes(documents, positions, 8, 3, options);
    const SBayesCounts derived = WithoutRareTerms(every, minimum);
    EXPECT_EQ(derived.tfIdf, counted.tfIdf);
    EXPECT_EQ(derived.idf, counted.idf);
    EXPECT_EQ(derived.kept, counted.kept);
    EXPECT_EQ(derived.all, counted.all);
    EXPECT_EQ(derived.allTotal, counted.allTotal);
    EXPECT_EQ(derived.fitted, counted.fitted);
    EXPECT_EQ(derived.members, counted.members);
    EXPECT_EQ(derived.offsets, counted.offsets);
    EXPECT_EQ(derived.ownTerms, counted.ownTerms);
    EXPECT_EQ(derived.ownWeights, counted.ownWeights);
    EXPECT_EQ(derived.ownTotal, counted.ownTotal);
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

  // Half from the centroids: each category has one document, so its
  // centroid is that document's vector and the cosine its similarity.
  options.knnCentroid = 50;
  const auto mixed = MakeSoundKnn(options);
  const SPredictionSet half = TrainAndClassify(*mixed);
  EXPECT_NEAR(ScoreOf(half.documents[0], "A"), 0.5 * simA * simA / votes + 0.5 * simA, 1e-6);
  EXPECT_NEAR(ScoreOf(half.documents[0], "B"), 0.5 * simB * simB / votes + 0.5 * simB, 1e-6);
  options.knnCentroid = 0;

  // With k 1 only the nearest votes; B has no score and is not ranked.
  options.k = 1;
  const auto nearest = MakeSoundKnn(options);
  const SPredictionSet one = TrainAndClassify(*nearest);
  ASSERT_EQ(one.documents[0].scores.size(), 1u);
  EXPECT_NEAR(one.documents[0].scores[0].second, 1.0, 1e-6);
}

// With chi-square weights a word weighs its idf times ln(1 + its largest
// chi-square against a category), from the fitted documents; a word spread
// evenly over the categories (chi-square 0) leaves the vectors, which it
// does not with the idf alone.
//   A: {0, 2, 3}, A: {0, 2}, B: {1, 2}, B: {1, 2}; query {0, 2, 3}
// Word 0 is in both A documents alone: chi-square 4 (2x2 table 2, 0, 0, 2).
// Word 3 is in one A document: 4 (1 * 2 - 1 * 0)^2 / (2 * 2 * 1 * 3) = 4/3.
// Word 2 is in every document: a margin is empty, chi-square 0.
TEST(SoundClassifiers, KnnChiSquareWeightsScaleTheIdf) {
  const std::vector<STermDocument> documents{TermDocument({0}, {{0, 1}, {2, 1}, {3, 1}}),
                                             TermDocument({0}, {{0, 1}, {2, 1}}), TermDocument({1}, {{1, 1}, {2, 1}}),
                                             TermDocument({1}, {{1, 1}, {2, 1}})};
  SSoundOptions options = TinyOptions(SSoundOptions::BayesModel::OneVsRest);
  options.k = 1;
  options.knnFeatures = SSoundOptions::kAllFeatures;
  options.knnChiWeights = SSoundOptions::Toggle::On;
  CSoundKnnScorer scorer(options);
  scorer.Fit(documents, {0, 1, 2, 3}, 4, 2);
  const double w0 = (std::log(5.0 / 3.0) + 1.0) * std::log(5.0);
  const double w3 = (std::log(5.0 / 2.0) + 1.0) * std::log(7.0 / 3.0);
  const double length = std::sqrt(w0 * w0 + w3 * w3);
  const auto vector = scorer.Vector(documents[0]);
  ASSERT_EQ(vector.size(), 2u);
  EXPECT_EQ(vector[0].first, 0);
  EXPECT_NEAR(vector[0].second, w0 / length, 1e-6);
  EXPECT_EQ(vector[1].first, 3);
  EXPECT_NEAR(vector[1].second, w3 / length, 1e-6);
  EXPECT_EQ(scorer.FittedVector(0), vector);
  EXPECT_TRUE(scorer.FittedVector(2).size() == 1 && scorer.FittedVector(2)[0].first == 1);

  options.knnChiWeights = SSoundOptions::Toggle::Off;
  CSoundKnnScorer idf(options);
  idf.Fit(documents, {0, 1, 2, 3}, 4, 2);
  EXPECT_EQ(idf.Vector(documents[0]).size(), 3u);
}

// A centroid is the sum of its category's unit vectors made unit length
// (a document of two categories counts in both); with weight 1 a
// category's score is the document's cosine with it.
TEST(SoundClassifiers, KnnCentroidsAreNormalisedSumsOfTheirDocuments) {
  const std::vector<STermDocument> documents{
      TermDocument({0}, {{0, 2}, {1, 1}}), TermDocument({0, 1}, {{1, 1}, {2, 3}}), TermDocument({1}, {{3, 1}}),
      TermDocument({1}, {{2, 1}, {3, 2}}), TermDocument({}, {{0, 1}, {2, 1}, {3, 1}})};
  SSoundOptions options = TinyOptions(SSoundOptions::BayesModel::OneVsRest);
  options.k = 1;
  options.knnCentroid = 100;
  CSoundKnnScorer scorer(options);
  scorer.Fit(documents, {0, 1, 2, 3}, 4, 2);
  SScoreTable table(1, 2);
  scorer.Score(documents, {4}, table);

  const auto query = scorer.Vector(documents[4]);
  for (const int32_t category : {0, 1}) {
    SCOPED_TRACE(category);
    std::vector<double> centroid(4, 0.0);
    for (int32_t d = 0; d < 4; ++d) {
      const auto& labels = documents[static_cast<size_t>(d)].categories;
      if (std::find(labels.begin(), labels.end(), category) == labels.end()) continue;
      for (const auto& [term, weight] : scorer.FittedVector(d)) centroid[static_cast<size_t>(term)] += weight;
    }
    double length = 0.0, dot = 0.0;
    for (const double value : centroid) length += value * value;
    for (const auto& [term, weight] : query) dot += weight * centroid[static_cast<size_t>(term)];
    const double expected = dot / std::sqrt(length);
    EXPECT_NEAR(scorer.CentroidSimilarity(documents[4], category), expected, 1e-6);
    const SScoreEntry* kept = table.Kept(0);
    for (size_t i = 0; i < table.KeptCount(); ++i) {
      if (kept[i].category == category) EXPECT_NEAR(kept[i].score, expected, 1e-6);
    }
  }
}

// With the scales on, each category's centroid cosine is multiplied by the
// square root of the overall typical closeness of documents to the rest of
// their category over the category's own, held at a fifth of the overall
// at least. For a category of n unit vectors with sum S the typical
// closeness is (|S|^2 / n - 1) / sqrt(|S|^2 - 2 |S|^2 / n + 1): a
// document's cosine with the sum of the others, at the mean of d.S. Here
// category 0's two documents share one rare word, so its centroid is
// diffuse, and category 1's three documents are alike.
TEST(SoundClassifiers, KnnCentroidScalesFollowHowNearEachCategoryKeepsItsOwn) {
  const std::vector<STermDocument> documents{
      TermDocument({0}, {{0, 1}, {1, 1}}), TermDocument({0}, {{0, 1}, {2, 9}, {3, 9}, {6, 9}, {7, 9}}),
      TermDocument({1}, {{4, 1}, {5, 1}}),          TermDocument({1}, {{4, 1}, {5, 2}}),
      TermDocument({1}, {{4, 2}, {5, 1}, {1, 1}}), TermDocument({}, {{1, 1}, {4, 1}})};
  const std::vector<size_t> fitted{0, 1, 2, 3, 4};
  SSoundOptions options = TinyOptions(SSoundOptions::BayesModel::OneVsRest);
  options.k = 1;
  options.knnCentroid = 100;
  CSoundKnnScorer plain(options);
  plain.Fit(documents, fitted, 8, 2);
  options.knnCentroidScale = SSoundOptions::Toggle::On;
  CSoundKnnScorer scaled(options);
  scaled.Fit(documents, fitted, 8, 2);

  double typical[2] = {0.0, 0.0}, members[2] = {0.0, 0.0};
  for (const int32_t category : {0, 1}) {
    std::vector<double> sum(8, 0.0);
    for (size_t d = 0; d < fitted.size(); ++d) {
      if (documents[d].categories[0] != category) continue;
      for (const auto& [term, weight] : plain.FittedVector(static_cast<int32_t>(d))) sum[static_cast<size_t>(term)] += weight;
      members[category] += 1.0;
    }
    double squared = 0.0;
    for (const double value : sum) squared += value * value;
    const double n = members[category];
    typical[category] = (squared / n - 1.0) / std::sqrt(squared - 2.0 * squared / n + 1.0);
  }
  const double overall = (members[0] * typical[0] + members[1] * typical[1]) / (members[0] + members[1]);
  ASSERT_GT(typical[0], 0.0);
  ASSERT_LT(typical[0], overall / 5.0);  // held at a fifth of the overall
  const double expected[] = {std::sqrt(5.0), std::sqrt(overall / typical[1])};
  EXPECT_LT(expected[1], 1.0);

  SScoreTable table(1, 2);
  scaled.Score(documents, {5}, table);
  for (const int32_t category : {0, 1}) {
    SCOPED_TRACE(category);
    const double cosine = plain.CentroidSimilarity(documents[5], category);
    ASSERT_GT(cosine, 0.0);
    const double want = cosine * expected[category];
    EXPECT_NEAR(scaled.CentroidSimilarity(documents[5], category), want, 1e-6);
    const SScoreEntry* kept = table.Kept(0);
    for (size_t i = 0; i < table.KeptCount(); ++i) {
      if (kept[i].category == category) EXPECT_NEAR(kept[i].score, want, 1e-6);
    }
  }
}

// One text scored alone ("Tekst..." in the desktop application) is judged
// as the classification judges the same text as a test record: the same
// decided categories (learned thresholds included) and the same scores.
TEST(SoundClassifiers, ScoredTextMatchesTheClassifiedRecord) {
  for (const bool knn : {false, true}) {
    SCOPED_TRACE(knn ? "k-NN" : "naive Bayes");
    CScopedWorkDir dir;
    testing_support::CopyDemoCorpus(dir.path());
    CNullProgressSink progress;
    CRecordingMessages messages;
    CClassifierEngine engine(progress, messages);
    CPostavke settings;
    settings.m_nDataset = 0;  // multi-label
    settings.m_bUseStopWords = 1;
    engine.m_pPostavke = &settings;
    engine.LoadStopWords();
    SSoundOptions options;
    options.folds = 3;
    const auto classifier = knn ? MakeSoundKnn(options) : MakeSoundBayes(options);
    ASSERT_TRUE(classifier->Train(engine));
    ASSERT_TRUE(classifier->MultiLabel());
    const auto set = classifier->Classify(engine);
    ASSERT_TRUE(set.has_value());

    // The texts of the test records, in order: the lines after ".W".
    const std::string file = testing_support::ReadFile("ReutersTest.txt");
    std::vector<std::string> texts;
    for (size_t at = file.find(".W\r\n"); at != std::string::npos; at = file.find(".W\r\n", at)) {
      at += 4;
      const size_t end = file.find("\n.I ", at - 1);  // an empty text ends where it begins
      texts.push_back(file.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
    }
    ASSERT_EQ(texts.size(), set->documents.size());
    size_t multiple = 0;  // documents given several categories
    for (size_t d = 0; d < texts.size(); ++d) {
      const SDocumentPrediction& record = set->documents[d];
      const SDocumentScores alone = classifier->ScoreText(engine.WordFilter(), texts[d]);
      std::string decided;
      for (const auto& name : record.decided) decided += record.decided.size() > 1 ? name + ";" : name;
      EXPECT_EQ(alone.decision, decided) << record.number;
      multiple += record.decided.size() > 1 ? 1 : 0;
      ASSERT_EQ(alone.ranked.size(), record.scores.size()) << record.number;
      for (size_t r = 0; r < alone.ranked.size(); ++r) {
        EXPECT_EQ(alone.ranked[r].category, record.scores[r].first);
        EXPECT_EQ(alone.ranked[r].score, static_cast<double>(record.scores[r].second));
      }
    }
    EXPECT_GT(multiple, 0u);
    EXPECT_TRUE(messages.messages.empty());
  }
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
  EXPECT_EQ(classifier->Choice(), "k 2, glas: kvadrat sli\xE8nosti, rije\xE8i: 1 najja\xE8" "e vezanih uz kategorije (hi-kvadrat)");
  EXPECT_EQ(classifier->CandidateCount(), 1u);
}

// A classifier trained on one corpus of the demo folder (copied into the
// current directory) and the predictions of its test file.
struct STrained {
  std::unique_ptr<CSoundClassifier> classifier;
  SPredictionSet predictions;
};

STrained TrainOnDemo(bool knn, int32_t dataset, const SSoundOptions& options) {
  CNullProgressSink progress;
  CRecordingMessages messages;
  CClassifierEngine engine(progress, messages);
  CPostavke settings;
  settings.m_nDataset = dataset;
  settings.m_bUseStopWords = 1;
  engine.m_pPostavke = &settings;
  engine.LoadStopWords();
  STrained trained{knn ? MakeSoundKnn(options) : MakeSoundBayes(options), {}};
  EXPECT_TRUE(trained.classifier->Train(engine));
  auto set = trained.classifier->Classify(engine);
  EXPECT_TRUE(set.has_value());
  if (set) trained.predictions = std::move(*set);
  EXPECT_TRUE(messages.messages.empty());
  return trained;
}

// Without a given decision, a document gets several categories only when
// some training document has several; a given decision stays. The summary
// text and the reports' algorithm name say which was used.
TEST(SoundClassifiers, DecisionFollowsTheTrainingFileUnlessGiven) {
  using D = SSoundOptions::Decision;
  struct Case {
    int32_t dataset;  // demo: 0 has documents of several categories, 2 none
    D given;
    D used;
  };
  const Case cases[] = {{0, D::Auto, D::Multi}, {2, D::Auto, D::Single}, {0, D::Single, D::Single}, {2, D::Multi, D::Multi}};
  for (const bool knn : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(knn ? "k-NN " : "naive Bayes ") + std::to_string(c.dataset) + " " + DecisionName(c.given));
      CScopedWorkDir dir;
      testing_support::CopyDemoCorpus(dir.path());
      SSoundOptions options;
      options.folds = 3;
      options.decision = c.given;
      const STrained trained = TrainOnDemo(knn, c.dataset, options);
      const CSoundClassifier& classifier = *trained.classifier;
      EXPECT_EQ(classifier.Chosen().decision, c.used);
      EXPECT_EQ(classifier.MultiLabel(), c.used == D::Multi);
      const bool single = c.used == D::Single;
      EXPECT_EQ(classifier.DecisionText().rfind(single ? "jedna kategorija" : "vi\x9A" "e kategorija", 0), 0u)
          << classifier.DecisionText();
      EXPECT_EQ(classifier.DecisionText().find("kao u skupu za u\xE8" "enje") != std::string::npos, c.given == D::Auto);
      EXPECT_NE(trained.predictions.algorithm.find(single ? "; jedna kategorija)" : "; vi\x9A" "e kategorija)"),
                std::string::npos)
          << trained.predictions.algorithm;
      if (single) {
        for (const auto& document : trained.predictions.documents) EXPECT_LE(document.decided.size(), 1u);
      }
    }
  }
}

// Standardised naive Bayes scores are each document's log scores minus
// their mean, over their standard deviation: the same ranking, mean 0 and
// deviation 1 over the categories. Left at "auto" they are a candidate for
// multi-label decisions only, where the thresholds read them.
TEST(SoundClassifiers, StandardisedBayesScoresAndWhenTheyAreChosen) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  SSoundOptions options;
  options.folds = 3;
  options.bayesModel = SSoundOptions::BayesModel::OneVsRest;  // scores are the log scores themselves
  options.alpha = 0.1;
  options.bayesTfIdf = SSoundOptions::Toggle::Off;
  options.bayesMinOccurrences = 1;
  options.decision = SSoundOptions::Decision::Multi;
  options.bayesStandardise = SSoundOptions::Toggle::Off;
  const STrained raw = TrainOnDemo(false, 0, options);
  options.bayesStandardise = SSoundOptions::Toggle::On;
  const STrained standardised = TrainOnDemo(false, 0, options);
  EXPECT_NE(standardised.classifier->Choice().find(", standardizirane ocjene"), std::string::npos);
  EXPECT_EQ(raw.classifier->Choice().find("standardizirane"), std::string::npos);
  const size_t categories = raw.classifier->Vocabulary().Categories().size();
  ASSERT_EQ(raw.predictions.documents.size(), standardised.predictions.documents.size());
  for (size_t d = 0; d < raw.predictions.documents.size(); ++d) {
    const auto& before = raw.predictions.documents[d];
    const auto& after = standardised.predictions.documents[d];
    ASSERT_EQ(before.scores.size(), categories);
    ASSERT_EQ(after.scores.size(), categories);
    EXPECT_EQ(before.scores.front().first, after.scores.front().first);
    double mean = 0.0, squares = 0.0;
    for (const auto& [name, score] : before.scores) mean += score / static_cast<double>(categories);
    for (const auto& [name, score] : before.scores) squares += (score - mean) * (score - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(categories));
    for (const auto& [name, score] : after.scores) {
      EXPECT_NEAR(score, (ScoreOf(before, name) - mean) / deviation, 1e-4) << name;
    }
  }

  // "auto": chosen on the folds when decisions use thresholds, else raw.
  using D = SSoundOptions::Decision;
  for (const auto& [dataset, decision] : {std::pair{0, D::Multi}, std::pair{0, D::Single}, std::pair{2, D::Auto}}) {
    SCOPED_TRACE(std::to_string(dataset) + " " + DecisionName(decision));
    SSoundOptions automatic;
    automatic.folds = 3;
    automatic.decision = decision;
    const STrained trained = TrainOnDemo(false, dataset, automatic);
    const auto chosen = trained.classifier->Chosen().bayesStandardise;
    if (decision == D::Multi) {
      EXPECT_NE(chosen, SSoundOptions::Toggle::Auto);
    } else {
      EXPECT_NE(chosen, SSoundOptions::Toggle::On);
      EXPECT_EQ(trained.classifier->Choice().find("standardizirane"), std::string::npos);
    }
  }
}

// A move along the naive Bayes model axis tries another model at its usual
// smoothing (1 for complement and multinomial, 0.1 for one-vs-rest), the
// current model at the current one; a smoothing the user gave never moves.
TEST(SoundClassifiers, AnotherBayesModelIsTriedAtItsUsualSmoothing) {
  using M = SSoundOptions::BayesModel;
  struct Case {
    M current;
    double givenAlpha;  // kAutoAlpha: chosen
    double alphas[3];   // after a move to one-vs-rest, complement, multinomial
  };
  const Case cases[] = {
      {M::OneVsRest, SSoundOptions::kAutoAlpha, {0.3, 1.0, 1.0}},
      {M::Complement, SSoundOptions::kAutoAlpha, {0.1, 0.3, 1.0}},
      {M::OneVsRest, 0.03, {0.03, 0.03, 0.03}},
  };
  for (const auto& c : cases) {
    SSoundOptions options;
    options.alpha = c.givenAlpha;
    options.decision = SSoundOptions::Decision::Single;
    const auto axes = CSoundBayesScorer(options).Axes(options, 100);
    ASSERT_FALSE(axes.empty());
    ASSERT_EQ(axes.front().size(), 6u);  // three models, counts or tf-idf
    for (size_t i = 0; i < axes.front().size(); ++i) {
      SSoundOptions candidate = options;
      candidate.bayesModel = c.current;
      candidate.alpha = c.givenAlpha == SSoundOptions::kAutoAlpha ? 0.3 : c.givenAlpha;
      axes.front()[i](candidate);
      EXPECT_EQ(candidate.bayesModel, SSoundGrid::kBayesModels[i / 2]);
      EXPECT_EQ(candidate.alpha, c.alphas[i / 2]) << i;
    }
  }
}

// The settings, the thresholds and the figure of the folds come from the
// training file alone: a test file whose every label is wrong, and one
// made of the training documents themselves, change none of them.
TEST(SoundClassifiers, ChoiceComesFromTheTrainingFoldsOnly) {
  for (const bool knn : {false, true}) {
    for (const int32_t dataset : {0, 2}) {
      SCOPED_TRACE(std::string(knn ? "k-NN " : "naive Bayes ") + std::to_string(dataset));
      CScopedWorkDir dir;
      testing_support::CopyDemoCorpus(dir.path());
      SSoundOptions options;
      options.folds = 3;
      const char* test = dataset == 0 ? "ReutersTest.txt" : "MedlineTestK31.txt";
      const char* training = dataset == 0 ? "ReutersTraining.txt" : "MedlineTrainingK31.txt";
      const STrained first = TrainOnDemo(knn, dataset, options);
      ASSERT_GT(first.classifier->CandidateCount(), 1u);

      // Every category line replaced by one name, wrong for almost every document.
      std::string wrong = testing_support::ReadFile(test);
      const std::string other = dataset == 0 ? "wheat" : "K9";
      for (size_t at = wrong.find(".C\r\n"); at != std::string::npos; at = wrong.find(".C\r\n", at)) {
        at += 4;
        const size_t end = wrong.find("\r\n", at);
        wrong.replace(at, end - at, other);
      }
      const std::vector<std::string> tests{wrong, testing_support::ReadFile(training)};
      for (const auto& text : tests) {
        WriteFile(test, text);
        const STrained again = TrainOnDemo(knn, dataset, options);
        EXPECT_EQ(again.classifier->Chosen(), first.classifier->Chosen());
        EXPECT_EQ(again.classifier->Thresholds(), first.classifier->Thresholds());
        EXPECT_EQ(again.classifier->CrossValidatedF1(), first.classifier->CrossValidatedF1());
        EXPECT_EQ(again.classifier->Choice(), first.classifier->Choice());
      }
    }
  }
}

// Left at "auto", the scales are a setting of the folds' search: the
// choice names them when it takes them, and an explicit value stays.
TEST(SoundClassifiers, KnnCentroidScalesAreChosenOnTheFolds) {
  for (const auto given : {SSoundOptions::Toggle::Auto, SSoundOptions::Toggle::On}) {
    CScopedWorkDir dir;
    testing_support::CopyDemoCorpus(dir.path());
    SSoundOptions options;
    options.folds = 3;
    options.knnCentroidScale = given;
    const STrained trained = TrainOnDemo(true, 2, options);
    const auto chosen = trained.classifier->Chosen();
    EXPECT_NE(chosen.knnCentroidScale, SSoundOptions::Toggle::Auto);
    if (given != SSoundOptions::Toggle::Auto) EXPECT_EQ(chosen.knnCentroidScale, given);
    const bool named = trained.classifier->Choice().find("centroidi skalirani") != std::string::npos;
    EXPECT_EQ(named, chosen.knnCentroid > 0 && chosen.knnCentroidScale == SSoundOptions::Toggle::On);
  }
}

// A small training file is cross-validated over several splits into folds:
// the figure of the folds is the mean of each split's micro-F1, worked out
// here with plain fits of the chosen scorer; the thresholds kept are those
// of the first split.
TEST(SoundClassifiers, SmallTrainingFileAveragesSeveralSplits) {
  for (const bool knn : {false, true}) {
    SCOPED_TRACE(knn ? "k-NN" : "naive Bayes");
    CScopedWorkDir dir;
    testing_support::CopyDemoCorpus(dir.path());
    SSoundOptions options = TinyOptions(SSoundOptions::BayesModel::OneVsRest);
    options.alpha = 0.1;
    options.k = 10;
    options.knnFeatures = SSoundOptions::kAllFeatures;
    options.knnCentroid = 50;
    options.decision = SSoundOptions::Decision::Multi;
    options.folds = 3;
    CNullProgressSink progress;
    CRecordingMessages messages;
    CClassifierEngine engine(progress, messages);
    CPostavke settings;
    settings.m_nDataset = 0;
    engine.m_pPostavke = &settings;
    engine.LoadStopWords();
    const auto classifier = knn ? MakeSoundKnn(options) : MakeSoundBayes(options);
    classifier->KeepFittedDocuments(true);
    ASSERT_TRUE(classifier->Train(engine));
    const auto& documents = classifier->FittedDocuments();
    const size_t terms = classifier->Vocabulary().size();
    const size_t categories = classifier->Vocabulary().Categories().size();
    std::vector<std::vector<int32_t>> truth;
    for (const auto& document : documents) truth.push_back(document.categories);
    const size_t repeats = FoldRepeats(documents.size());
    ASSERT_GT(repeats, 1u);
    EXPECT_EQ(classifier->FoldRepeats(), repeats);

    double f1 = 0.0;
    for (size_t r = 0; r < repeats; ++r) {
      SScoreTable table(documents.size(), categories, false);
      for (const auto& [training, heldOut] : SplitIntoFolds(documents.size(), options.folds, r).folds) {
        const auto scorer = classifier->Scorer()->With(classifier->Chosen());
        scorer->Fit(documents, training, terms, categories);
        SScoreTable rows = SScoreTable::Into(table, heldOut);
        scorer->Score(documents, heldOut, rows);
      }
      const std::vector<float> thresholds = LearnThresholds(table, truth);
      if (r == 0) EXPECT_EQ(thresholds, classifier->Thresholds());
      f1 += MicroF1OfDecisions(table, &thresholds, truth);
    }
    EXPECT_DOUBLE_EQ(classifier->CrossValidatedF1(), f1 / static_cast<double>(repeats));
  }
}

// The folds of each candidate run on several threads: the choice, the
// thresholds and every prediction are those of one thread. A stop asked for
// while the folds run ends the choice there.
TEST(SoundClassifiers, ChoiceIsTheSameOnAnyThreadsAndStopsWhenAsked) {
  // Says stop at its `after`-th question once the cross-validation has begun.
  class CStopAfter final : public IProgressSink {
   public:
    explicit CStopAfter(int after) : m_left(after) {}
    void Open() override {}
    void SetTexts(std::string_view, std::string_view, std::string_view, std::string_view) override {}
    void SetStatus(std::string_view status) override { m_folds = m_folds || status == "Unakrsna provjera u tijeku"; }
    void Refresh() override {}
    void SetRange(int32_t, int32_t) override {}
    void SetStep(int32_t) override {}
    void Step() override {}
    void Close() override {}
    bool StopRequested() override { return m_folds && --m_left <= 0; }

   private:
    int m_left;
    bool m_folds = false;
  };
  for (const bool knn : {false, true}) {
    SCOPED_TRACE(knn ? "k-NN" : "naive Bayes");
    CScopedWorkDir dir;
    testing_support::CopyDemoCorpus(dir.path());
    SSoundOptions options;
    options.folds = 3;
    SetWorkerThreads(1);
    const STrained one = TrainOnDemo(knn, 0, options);
    SetWorkerThreads(4);
    const STrained four = TrainOnDemo(knn, 0, options);
    EXPECT_EQ(four.classifier->Chosen(), one.classifier->Chosen());
    EXPECT_EQ(four.classifier->Thresholds(), one.classifier->Thresholds());
    EXPECT_EQ(four.classifier->CrossValidatedF1(), one.classifier->CrossValidatedF1());
    EXPECT_EQ(four.classifier->CandidateCount(), one.classifier->CandidateCount());
    ASSERT_EQ(four.predictions.documents.size(), one.predictions.documents.size());
    for (size_t d = 0; d < one.predictions.documents.size(); ++d) {
      EXPECT_EQ(four.predictions.documents[d].decided, one.predictions.documents[d].decided);
      EXPECT_EQ(four.predictions.documents[d].scores, one.predictions.documents[d].scores);
    }
    EXPECT_TRUE(one.classifier->MultiLabel());

    CStopAfter stop(4);
    CRecordingMessages messages;
    CClassifierEngine engine(stop, messages);
    CPostavke settings;
    settings.m_nDataset = 0;
    engine.m_pPostavke = &settings;
    engine.LoadStopWords();
    const auto stopped = knn ? MakeSoundKnn(options) : MakeSoundBayes(options);
    EXPECT_TRUE(stopped->Train(engine));
    EXPECT_LT(stopped->CandidateCount(), one.classifier->CandidateCount());
    SetWorkerThreads(0);
  }
}

// The test file read on another thread while the scorer is fitted gives
// the same predictions and record count as a read after training, word
// pairs included; a test file that cannot be read fails as it did, once,
// naming the file.
TEST(SoundClassifiers, TestFileReadDuringTheFitGivesTheSame) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  SetWorkerThreads(2);
  struct SRun {
    std::optional<SPredictionSet> predictions;
    int32_t records = 0;
    std::vector<std::string> messages;
  };
  const auto run = [](bool knn, const SSoundOptions& options, bool ahead) {
    CNullProgressSink progress;
    CRecordingMessages messages;
    CClassifierEngine engine(progress, messages);
    CPostavke settings;
    settings.m_nDataset = 0;
    settings.m_bUseStopWords = 1;
    engine.m_pPostavke = &settings;
    engine.LoadStopWords();
    const auto classifier = knn ? MakeSoundKnn(options) : MakeSoundBayes(options);
    classifier->ReadTestDuringFit(ahead);
    EXPECT_TRUE(classifier->Train(engine));
    SRun result;
    result.predictions = classifier->Classify(engine);
    result.records = engine.RecordsInLastFile();
    result.messages = messages.messages;
    return result;
  };
  SSoundOptions pairs;
  pairs.wordPairs = SSoundOptions::Toggle::On;
  for (const auto& [knn, options] : {std::pair{false, SSoundOptions{}}, std::pair{true, pairs}}) {
    SCOPED_TRACE(knn ? "k-NN, word pairs" : "naive Bayes");
    const SRun after = run(knn, options, false);
    const SRun during = run(knn, options, true);
    ASSERT_TRUE(after.predictions && during.predictions);
    EXPECT_GT(during.records, 0);
    EXPECT_EQ(during.records, after.records);
    EXPECT_TRUE(during.messages.empty());
    ASSERT_EQ(during.predictions->documents.size(), after.predictions->documents.size());
    for (size_t d = 0; d < after.predictions->documents.size(); ++d) {
      EXPECT_EQ(during.predictions->documents[d].number, after.predictions->documents[d].number);
      EXPECT_EQ(during.predictions->documents[d].decided, after.predictions->documents[d].decided);
      EXPECT_EQ(during.predictions->documents[d].scores, after.predictions->documents[d].scores);
    }
  }
  std::filesystem::remove(dir.path() / "ReutersTest.txt");
  const SRun missing = run(true, SSoundOptions{}, true);
  EXPECT_FALSE(missing.predictions.has_value());
  ASSERT_EQ(missing.messages.size(), 1u);
  EXPECT_NE(missing.messages[0].find("ReutersTest.txt nije na\xF0" "ena"), std::string::npos);
  SetWorkerThreads(0);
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
