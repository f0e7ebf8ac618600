#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "tests/knn/knn_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;

struct Config {
  const char* name;
  int32_t dataset;
  bool stopWords;
  int32_t minWordLength;
  int32_t minOccurrences;
  std::vector<int16_t> ks;
};

// What a classification pass leaves: the results file's text, the slots of
// the last document and every training vector's distance to it.
struct PassOutput {
  std::string results;
  std::vector<std::pair<float, std::string>> slots;
  std::vector<float> distances;
};

PassOutput ClassifyWith(CClassifierEngine& engine, CKnnModel& model, bool plain) {
  model.SetPlainSearch(plain);
  const auto results = engine.ClassifyKnn();
  PassOutput output;
  output.results = results->ResultsText();
  for (const auto& slot : model.m_lstNeighbours) output.slots.emplace_back(slot.m_fValue, slot.m_strCategory);
  for (const auto& vector : model.m_lstVectors) output.distances.push_back(vector->m_fDistance);
  EXPECT_GT(results->m_nDocuments, 0);
  return output;
}

// Trains on the corpus as it lies in the working folder, then classifies
// its test file with the plain scan and with the indexed search for every k.
void ComparePlainAndIndexed(const Config& config) {
  SCOPED_TRACE(config.name);
  knn_testing::STrainedKnn knn(config.dataset, config.stopWords, config.minWordLength, config.minOccurrences);
  ASSERT_TRUE(knn.trained);
  CPostavke& settings = knn.settings;
  CClassifierEngine& engine = knn.engine;
  CKnnModel& model = knn.model;
  for (const int16_t k : config.ks) {
    SCOPED_TRACE("k " + std::to_string(k));
    settings.m_nK = k;
    const PassOutput plain = ClassifyWith(engine, model, true);
    const PassOutput indexed = ClassifyWith(engine, model, false);
    EXPECT_TRUE(plain.results == indexed.results) << "the results files differ";
    EXPECT_EQ(plain.slots, indexed.slots);
    EXPECT_TRUE(plain.distances == indexed.distances) << "the training vectors' distances differ";
  }
}

TEST(KnnCorpora, IndexedSearchMatchesPlainScanOnMedline) {
  SORTILO_REQUIRE_CORPORA();
  CScopedWorkDir dir;
  testing_support::LinkFiles(testing_support::CorporaDir(), dir.path());
  const Config configs[] = {
      {"Medline, stop words, minimum 1", 1, true, 4, 1, {1, 3, 5, 10}},
      {"Medline, length 3, minimum 3", 1, false, 3, 3, {2, 4, 15}},
      {"Medline bez K31, stop words, minimum 7", 2, true, 4, 7, {3, 7}},
  };
  for (const auto& config : configs) ComparePlainAndIndexed(config);
}

// The plain scan of all of Reuters takes half a minute: the first 300 test
// documents against the whole training file.
TEST(KnnCorpora, IndexedSearchMatchesPlainScanOnReutersSubset) {
  SORTILO_REQUIRE_CORPORA();
  CScopedWorkDir dir;
  testing_support::LinkFiles(testing_support::CorporaDir(), dir.path());
  ASSERT_TRUE(testing_support::KeepFirstRecords("ReutersTest.txt", 300));
  const Config configs[] = {
      {"Reuters, stop words, minimum 3", 0, true, 4, 3, {1, 3, 10}},
      {"Reuters, length 4, minimum 1", 0, false, 4, 1, {5}},
  };
  for (const auto& config : configs) ComparePlainAndIndexed(config);
}

}  // namespace
