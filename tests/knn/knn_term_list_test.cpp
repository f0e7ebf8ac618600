#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "knn/knn_model.h"
#include "knn/knn_search.h"
#include "tests/knn/knn_test_support.h"

namespace {

std::vector<std::string> Words(const CTermList& list) {
  std::vector<std::string> words;
  for (const auto& term : list) words.push_back(term.m_strWord);
  return words;
}

// Copies share their segments; a change through one of them (a weight, a
// count, a word the index does not hold) leaves the others as they were.
TEST(TermList, CopiesShareTheirSegmentsUntilOneChanges) {
  CTermIndex index;
  for (const char* word : {"pear", "fig"}) index.Add(word);
  CTermList original;
  original.UseIndex(&index);
  original.emplace_back("pear", 2);
  original.emplace_back("fig", 1);

  CTermList weighted = original;
  CTermList counted = original;
  CTermList grown = original;
  EXPECT_TRUE(weighted.Shares(original));
  weighted[0].m_fWeight = 5.0f;
  counted.back().m_nCount = 7;
  grown.emplace_back("plum", 1);  // not in the index: the list takes its own words
  EXPECT_FALSE(weighted.Shares(original));
  EXPECT_EQ(weighted[0].m_fWeight, 5.0f);
  EXPECT_EQ(counted[1].m_nCount, 7);
  EXPECT_EQ(grown.Index(), nullptr);
  EXPECT_EQ(Words(grown), (std::vector<std::string>{"pear", "fig", "plum"}));

  EXPECT_EQ(original.Index(), &index);
  EXPECT_EQ(Words(original), (std::vector<std::string>{"pear", "fig"}));
  EXPECT_EQ(original[0].m_fWeight, 0.0f);
  EXPECT_EQ(original[1].m_nCount, 1);
}

// The indexed search against the plain scan when neighbouring training
// vectors share their segments (one block of the search index, counted once
// per vector among the nearest): weights from a few values, so that ties,
// identical vectors and zero distances are frequent.
TEST(TermList, IndexedSearchOverSharedVectorsFillsTheSlotsAsThePlainScan) {
  std::mt19937 random(2024);
  const std::vector<float> weights{0.0f, 0.5f, 1.0f, 2.0f, 1.3f};
  const std::vector<std::string> vocabulary{"a", "b", "c", "d", "e"};
  const auto randomVector = [&](const std::string& category) {
    auto vector = std::make_unique<CDocumentVector>();
    vector->m_strCategory = category;
    for (const auto& word : vocabulary) {
      if (random() % 3 == 0) {
        vector->m_lstTerms.emplace_back(word, 1);
        vector->m_lstTerms.back().m_fWeight = weights[random() % weights.size()];
      }
    }
    return vector;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::unique_ptr<CDocumentVector>> training;
    const int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) {
      auto vector = randomVector(std::string(1, static_cast<char>('A' + random() % 4)));
      if (i > 0 && random() % 2 == 0) vector->m_lstTerms = training.back()->m_lstTerms;  // shared
      training.push_back(std::move(vector));
    }
    std::unique_ptr<CDocumentVector> test = randomVector("");
    if (n > 0 && random() % 2 == 0) test->m_lstTerms = training[random() % static_cast<size_t>(n)]->m_lstTerms;
    const size_t k = random() % 6;

    SCOPED_TRACE("round " + std::to_string(round));
    int64_t skipped = 0;
    ASSERT_NO_FATAL_FAILURE(knn_testing::ExpectIndexedFillsAsPlain(training, *test, k, skipped));
  }
}

}  // namespace
