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
  const float rows[4][3] = {
      {0.9f, 0.6f, 0.5f},  // 0 and 1
      {0.9f, 0.7f, 0.5f},  // 0 and 1
      {0.9f, 0.2f, 0.5f},  // 0 only
      {0.9f, 0.1f, 0.5f},  // 0 only
  };
  SScoreTable table(4, 3);
  for (size_t d = 0; d < 4; ++d) table.SetRow(d, rows[d]);
  const Labels truth = {{0, 1}, {0, 1}, {0}, {0}};
  const auto thresholds = LearnThresholds(table, truth);
  ASSERT_EQ(thresholds.size(), 3u);
  EXPECT_FLOAT_EQ(thresholds[1], 0.4f);  // halfway from 0.6 down to 0.2
  EXPECT_TRUE(std::isinf(thresholds[2]));
  EXPECT_TRUE(std::isinf(thresholds[0]));  // always on top: nothing to add
  Labels decided;
  for (size_t d = 0; d < 4; ++d) decided.push_back(DecideCategories(table, d, &thresholds));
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
          const float score = static_cast<float>(heldOut[i]);
          out.SetRow(i, &score);
        }
      });
  for (size_t d = 0; d < 10; ++d) {
    EXPECT_EQ(heldOutCount[d], 1);
    EXPECT_EQ(table.Kept(d)[0].score, static_cast<float>(d));
  }
}

TEST(CategoryDecisions, ATableKeepsTheBestScoresOfManyCategories) {
  // 20,000 categories: a row keeps its best kMaxKept scores and its lowest,
  // so a table grows with its documents alone, and decides as a full row.
  constexpr size_t kCategories = 20000;
  std::vector<float> row(kCategories);
  for (size_t c = 0; c < kCategories; ++c) row[c] = static_cast<float>((c * 7919) % kCategories) / 1000.0f;
  row[12345] = 100.0f;  // the best
  row[777] = 50.0f;     // over its threshold
  row[778] = 50.0f;     // under its threshold
  SScoreTable table(3, kCategories);
  for (size_t d = 0; d < 3; ++d) table.SetRow(d, row.data());
  ASSERT_EQ(table.KeptCount(), SScoreTable::kMaxKept);
  EXPECT_EQ(table.Kept(1)[0].category, 12345);
  EXPECT_EQ(table.Kept(1)[1].category, 777);  // equal scores in category order
  EXPECT_EQ(table.Kept(1)[2].category, 778);
  EXPECT_EQ(table.Lowest(2), 0.0f);
  for (size_t i = 3; i < SScoreTable::kMaxKept; ++i) EXPECT_LE(table.Kept(0)[i].score, table.Kept(0)[i - 1].score);
  std::vector<float> thresholds(kCategories, 49.0f);
  thresholds[778] = 51.0f;
  EXPECT_EQ(DecideCategories(table, 0, &thresholds), (std::vector<int32_t>{777, 12345}));
  EXPECT_EQ(DecideCategories(row.data(), kCategories, &thresholds), (std::vector<int32_t>{777, 12345}));
  EXPECT_EQ(DecideCategories(table, 0, nullptr), (std::vector<int32_t>{12345}));
}

}  // namespace
