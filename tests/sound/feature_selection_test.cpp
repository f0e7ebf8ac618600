#include <gtest/gtest.h>

#include <vector>

#include "sound/feature_selection.h"

namespace {

STermDocument Document(std::vector<int32_t> categories, std::vector<int32_t> terms) {
  STermDocument document;
  document.categories = std::move(categories);
  for (const int32_t t : terms) document.terms.emplace_back(t, 1);
  return document;
}

TEST(FeatureSelection, ChiSquareOfHandCountedTables) {
  // Four documents, categories 0 0 1 1 (the last also carries an unknown
  // one). Term 0 marks category 0 exactly, term 1 is everywhere, term 2 is
  // in one document of category 0, term 3 in none of the fitted ones.
  const std::vector<STermDocument> documents = {
      Document({0}, {0, 1, 2}), Document({0}, {0, 1}), Document({1}, {1}), Document({1, -1}, {1}),
      Document({0}, {3}),  // not fitted
  };
  const std::vector<double> scores = ChiSquareOfTerms(documents, {0, 1, 2, 3}, 4, 2);
  ASSERT_EQ(scores.size(), 4u);
  // Term 0: A 2, B 0, C 0, D 2: 4 * 4^2 / (2 * 2 * 2 * 2) = 4, alike for category 1.
  EXPECT_DOUBLE_EQ(scores[0], 4.0);
  // Term 1: the "term absent" margin is empty.
  EXPECT_DOUBLE_EQ(scores[1], 0.0);
  // Term 2: A 1, B 0, C 1, D 2: 4 * 2^2 / (2 * 2 * 1 * 3) = 4 / 3.
  EXPECT_DOUBLE_EQ(scores[2], 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(scores[3], 0.0);
}

TEST(FeatureSelection, BestTermsKeepsTheHighestAndTheEarlierOfEqualScores) {
  const std::vector<double> scores = {1.0, 3.0, 3.0, 0.5, 3.0};
  EXPECT_EQ(BestTerms(scores, 2), (std::vector<bool>{false, true, true, false, false}));
  EXPECT_EQ(BestTerms(scores, 4), (std::vector<bool>{true, true, true, false, true}));
  EXPECT_EQ(BestTerms(scores, 0), std::vector<bool>(5, false));
  EXPECT_EQ(BestTerms(scores, 9), std::vector<bool>(5, true));
}

}  // namespace
