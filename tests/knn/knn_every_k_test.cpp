#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "evaluation/classification_results.h"
#include "knn/knn_every_k.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "tests/knn/knn_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;

// The first k of K slots go through the states of k slots alone, for any
// candidates: drawn from a handful of distances, 0.0 among them, so that
// ties and zero slots come up all the time.
TEST(KnnEveryK, FirstSlotsMatchFewerSlots) {
  std::mt19937 random(20261215);
  const float distances[] = {0.0f, 0.5f, 1.0f, 1.0f, 2.0f, 3.0f};
  std::uniform_int_distribution<size_t> pick(0, std::size(distances) - 1);
  std::uniform_int_distribution<int> length(0, 20);
  constexpr size_t kMax = 7;
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = length(random);
    std::vector<std::pair<float, std::string>> candidates;
    for (int i = 0; i < n; ++i) candidates.emplace_back(distances[pick(random)], std::string(1, static_cast<char>('a' + i % 4)));
    std::vector<CScoredCategory> all(kMax);
    for (const auto& [d, name] : candidates) InsertIntoSlots(all, d, name);
    for (size_t k = 1; k <= kMax; ++k) {
      std::vector<CScoredCategory> few(k);
      for (const auto& [d, name] : candidates) InsertIntoSlots(few, d, name);
      for (size_t s = 0; s < k; ++s) {
        ASSERT_EQ(few[s].m_fValue, all[s].m_fValue) << "trial " << trial << " k " << k << " slot " << s;
        ASSERT_EQ(few[s].m_strCategory, all[s].m_strCategory) << "trial " << trial << " k " << k << " slot " << s;
      }
      ASSERT_EQ(VoteOverFirstSlots(all, k), VoteOverSlots(few));
    }
  }
}

struct Config {
  const char* name;
  int32_t dataset;
  bool stopWords;
  int32_t minWordLength;
  int32_t minOccurrences;
  int32_t kMax;
  bool plain;
};

// One pass for every k against a separate pass per k: the same results file
// (every document's decision and judgement, every figure).
void CompareWithSeparatePasses(const Config& config) {
  SCOPED_TRACE(config.name);
  knn_testing::STrainedKnn knn(config.dataset, config.stopWords, config.minWordLength, config.minOccurrences,
                               config.plain);
  ASSERT_TRUE(knn.trained);
  CPostavke& settings = knn.settings;
  CClassifierEngine& engine = knn.engine;

  const auto every = ClassifyKnnForEveryK(engine, config.kMax);
  ASSERT_EQ(every.size(), static_cast<size_t>(config.kMax));
  for (int32_t k = 1; k <= config.kMax; ++k) {
    SCOPED_TRACE("k " + std::to_string(k));
    settings.m_nK = static_cast<int16_t>(k);
    const auto separate = engine.ClassifyKnn();
    const CClassificationResults& shared = *every[static_cast<size_t>(k - 1)];
    ASSERT_GT(separate->m_nDocuments, 0);
    EXPECT_TRUE(shared.ResultsText() == separate->ResultsText()) << "the results differ";
  }
}

TEST(KnnEveryK, MatchesSeparatePassesOnMedline) {
  SORTILO_REQUIRE_CORPORA();
  CScopedWorkDir dir;
  testing_support::LinkFiles(testing_support::CorporaDir(), dir.path());
  const Config configs[] = {
      {"Medline, stop words, minimum 3", 1, true, 4, 3, 15, false},
      {"Medline bez K31, length 3, minimum 1", 2, false, 3, 1, 15, false},
      {"Medline, plain scan", 1, true, 4, 2, 4, true},
  };
  for (const auto& config : configs) CompareWithSeparatePasses(config);
}

// The first 800 Reuters test documents against the whole training file.
TEST(KnnEveryK, MatchesSeparatePassesOnReutersSubset) {
  SORTILO_REQUIRE_CORPORA();
  CScopedWorkDir dir;
  testing_support::LinkFiles(testing_support::CorporaDir(), dir.path());
  ASSERT_TRUE(testing_support::KeepFirstRecords("ReutersTest.txt", 800));
  CompareWithSeparatePasses({"Reuters, stop words, minimum 3", 0, true, 4, 3, 15, false});
}

// A test line too long to be held whole comes in pieces; its words must be
// those of the whole line, as in the pass.
TEST(KnnEveryK, MatchesSeparatePassesWithALongLine) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  std::string line;
  while (line.size() < CLineReader::kMaxWholeLine + 300000) line += "patients clinical heart valve glucose ";
  std::string test = testing_support::ReadFile("MedlineTest.txt");
  test += "\r\n.I 999\r\n.C\r\nK2\r\n.W\r\n" + line + "\r\nshort line\r\n";
  fs::remove("MedlineTest.txt");
  testing_support::WriteFile("MedlineTest.txt", test);
  CompareWithSeparatePasses({"demo Medline with a long line", 1, false, 3, 1, 6, false});
}

TEST(KnnEveryK, MissingTestFileGivesEmptySets) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  fs::remove("MedlineTestK31.txt");
  CPostavke settings;
  CNullProgressSink progress;
  testing_support::CRecordingMessages messages;
  CClassifierEngine engine(progress, messages);
  CKnnModel model;
  engine.m_pPostavke = &settings;
  engine.m_pKnnModel = &model;
  engine.LoadStopWords();
  engine.TrainKnn();
  const auto every = ClassifyKnnForEveryK(engine, 3);
  ASSERT_EQ(every.size(), 3u);
  for (const auto& set : every) EXPECT_EQ(set->m_nDocuments, 0);
  EXPECT_TRUE(engine.CorpusWasMissing());
  ASSERT_EQ(messages.messages.size(), 1u);
}

}  // namespace
