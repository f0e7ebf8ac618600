#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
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

// With several categories (an odd number of them) each term's score is the
// largest of its categories' statistics, each exactly as the formula gives it.
TEST(FeatureSelection, ChiSquareIsTheLargestOfEveryCategorysStatistic) {
  const size_t terms = 6, categories = 5;
  std::vector<STermDocument> documents;
  for (int32_t d = 0; d < 23; ++d) {
    std::vector<int32_t> words;
    for (int32_t t = 0; t < static_cast<int32_t>(terms); ++t) {
      if ((d * (t + 2) + t) % (t + 3) == 0) words.push_back(t);
    }
    std::vector<int32_t> labels{d % 5 == 4 ? 4 : d % 3};
    if (d % 7 == 0) labels.push_back(3);
    documents.push_back(Document(labels, words));
  }
  std::vector<size_t> positions(documents.size());
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  const std::vector<double> scores = ChiSquareOfTerms(documents, positions, terms, categories);
  const auto n = static_cast<double>(documents.size());
  for (size_t t = 0; t < terms; ++t) {
    double best = 0.0;
    for (size_t c = 0; c < categories; ++c) {
      double a = 0.0, b = 0.0, cc = 0.0;
      for (const auto& document : documents) {
        const bool has = std::find(document.terms.begin(), document.terms.end(),
                                   std::pair<int32_t, int32_t>(static_cast<int32_t>(t), 1)) != document.terms.end();
        const bool in = std::find(document.categories.begin(), document.categories.end(),
                                  static_cast<int32_t>(c)) != document.categories.end();
        a += has && in ? 1.0 : 0.0;
        b += has && !in ? 1.0 : 0.0;
        cc += !has && in ? 1.0 : 0.0;
      }
      const double d = n - a - b - cc;
      const double margins = (a + cc) * (b + d) * (a + b) * (cc + d);
      if (margins > 0.0) best = std::max(best, n * (a * d - cc * b) * (a * d - cc * b) / margins);
    }
    EXPECT_EQ(scores[t], best) << t;
    EXPECT_GT(best, 0.0) << t;
  }
}

TEST(FeatureSelection, BestTermsKeepsTheHighestAndTheEarlierOfEqualScores) {
  const std::vector<double> scores = {1.0, 3.0, 3.0, 0.5, 3.0};
  EXPECT_EQ(BestTerms(scores, 2), (std::vector<bool>{false, true, true, false, false}));
  EXPECT_EQ(BestTerms(scores, 4), (std::vector<bool>{true, true, true, false, true}));
  EXPECT_EQ(BestTerms(scores, 0), std::vector<bool>(5, false));
  EXPECT_EQ(BestTerms(scores, 9), std::vector<bool>(5, true));
}

}  // namespace
