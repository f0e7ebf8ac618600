#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/category_thresholds.h"

namespace {

using Labels = std::vector<std::vector<int32_t>>;

TEST(CategoryDecisions, TopCategoriesThenThresholds) {
  const std::vector<float> thresholds = {0.5f, 0.3f, 0.9f};
  struct Case {
    std::vector<float> scores;
    bool multi;
    std::vector<int32_t> decided;
  };
  const Case cases[] = {
      {{0.2f, 0.8f, 0.1f}, false, {1}},
      {{0.2f, 0.8f, 0.1f}, true, {1}},        // 0.2 < 0.5, 0.1 < 0.9
      {{0.6f, 0.8f, 0.1f}, true, {0, 1}},     // 0.6 passes its 0.5
      {{0.8f, 0.8f, 0.1f}, false, {0, 1}},    // a tie on top decides both
      {{0.4f, 0.4f, 0.4f}, true, {}},         // nothing stands out
      {{-3.0f, -1.0f, -2.0f}, true, {1}},     // the best is decided even below its threshold
      {{NAN, 0.5f, 0.2f}, true, {}},          // no order: nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideCategories(c.scores.data(), c.scores.size(), c.multi ? &thresholds : nullptr), c.decided);
  }
}

TEST(CategoryDecisions, MicroF1CountsPairs) {
  // tp 2 (d0: 0, d1: 1), fp 1 (d1: 2), fn 2 (d0: 1, d2: -1 unknown): 4 / (4 + 1 + 2).
  const Labels decided = {{0}, {1, 2}, {}};
  const Labels truth = {{0, 1}, {1}, {-1}};
  EXPECT_DOUBLE_EQ(MicroF1(decided, truth), 4.0 / 7.0);
  EXPECT_DOUBLE_EQ(MicroF1({}, {}), 0.0);
}

// Category 1 is every document's second category, with a clear margin:
// its threshold lands between its positives and its negatives. Category 2
// only ever follows wrongly: it never gets a threshold.
TEST(CategoryDecisions, LearnedThresholdsAddWhatPaysOnTheFolds) {
  SScoreTable table;
  table.categories = 3;
  table.scores = {
      0.9f, 0.6f, 0.5f,  // 0 and 1
      0.9f, 0.7f, 0.5f,  // 0 and 1
      0.9f, 0.2f, 0.5f,  // 0 only
      0.9f, 0.1f, 0.5f,  // 0 only
  };
  const Labels truth = {{0, 1}, {0, 1}, {0}, {0}};
  const auto thresholds = LearnThresholds(table, truth);
  ASSERT_EQ(thresholds.size(), 3u);
  EXPECT_FLOAT_EQ(thresholds[1], 0.4f);  // halfway from 0.6 down to 0.2
  EXPECT_TRUE(std::isinf(thresholds[2]));
  EXPECT_TRUE(std::isinf(thresholds[0]));  // always on top: nothing to add
  Labels decided;
  for (size_t d = 0; d < 4; ++d) decided.push_back(DecideCategories(table.Row(d), 3, &thresholds));
  EXPECT_EQ(decided, truth);
}

TEST(CategoryDecisions, CrossValidationHoldsOutEveryDocumentOnce) {
  // Each held-out document's score row is its own position; the scorer
  // checks that it never trains on what it scores.
  std::vector<int> heldOutCount(10, 0);
  const SScoreTable table = CrossValidatedScores(
      10, 1, 3, [&](const std::vector<size_t>& training, const std::vector<size_t>& heldOut, SScoreTable& out) {
        for (size_t i = 0; i < heldOut.size(); ++i) {
          for (const size_t t : training) EXPECT_NE(t, heldOut[i]);
          EXPECT_EQ(training.size() + heldOut.size(), 10u);
          ++heldOutCount[heldOut[i]];
          out.Row(i)[0] = static_cast<float>(heldOut[i]);
        }
      });
  for (size_t d = 0; d < 10; ++d) {
    EXPECT_EQ(heldOutCount[d], 1);
    EXPECT_EQ(table.Row(d)[0], static_cast<float>(d));
  }
}

}  // namespace
