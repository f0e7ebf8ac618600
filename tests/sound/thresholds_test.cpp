#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <random>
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

// A row kept unranked has the best and lowest scores and the decisions of
// the same row ranked, whatever odd values it holds.
TEST(CategoryDecisions, UnrankedRowsAgreeWithRankedOnes) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<float>> rows = {
      {0.2f, 0.8f, 0.1f},  {NAN, 0.5f, 0.2f},   {0.5f, NAN, 0.5f},      {NAN, NAN, NAN},
      {-0.0f, 0.0f, -1.0f}, {0.0f, -0.0f, -1.0f}, {-inf, -inf, -inf},    {-inf, NAN, -inf},
      {inf, 0.3f, inf},    {0.4f, 0.4f, 0.4f},  {-3.0f, -1.0f, -2.0f},
  };
  const std::vector<float> thresholds = {0.1f, 0.3f, -1.5f};
  const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  for (const auto& row : rows) {
    SScoreTable ranked(1, row.size()), unranked(1, row.size(), false);
    ranked.SetRow(0, row.data());
    unranked.SetRow(0, row.data());
    EXPECT_EQ(bits(unranked.Best(0)), bits(ranked.Best(0)));
    EXPECT_EQ(bits(unranked.Lowest(0)), bits(ranked.Lowest(0)));
    EXPECT_EQ(DecideCategories(unranked, 0, &thresholds), DecideCategories(ranked, 0, &thresholds));
    EXPECT_EQ(DecideCategories(unranked, 0, nullptr), DecideCategories(ranked, 0, nullptr));
  }
}

// A NaN score is a candidate like any other (below every number): a
// category whose only candidate is a NaN of its own still learns alike
// from a ranked and an unranked table, and the others are unaffected.
TEST(CategoryDecisions, NaNScoresLearnAlikeRankedOrNot) {
  const float rows[4][3] = {
      {0.9f, 0.6f, 0.95f},  // 0, 1, 2
      {0.9f, 0.7f, 0.95f},  // 0, 1, 2
      {0.9f, 0.1f, 0.95f},  // 0, 2
      {0.1f, 0.2f, NAN},    // 2: no order, so every score is a candidate
  };
  const Labels truth = {{0, 1, 2}, {0, 1, 2}, {0, 2}, {2}};
  SScoreTable ranked(4, 3), unranked(4, 3, false);
  for (size_t d = 0; d < 4; ++d) {
    ranked.SetRow(d, rows[d]);
    unranked.SetRow(d, rows[d]);
  }
  const auto expected = LearnThresholds(ranked, truth);
  const auto learned = LearnThresholds(unranked, truth);
  ASSERT_EQ(learned.size(), 3u);
  for (size_t c = 0; c < 3; ++c) EXPECT_EQ(std::bit_cast<uint32_t>(learned[c]), std::bit_cast<uint32_t>(expected[c]));
  EXPECT_FLOAT_EQ(learned[1], 0.4f);  // halfway from 0.7 and 0.6 down to 0.2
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

// The thresholds as a plain search finds them on a ranked table: for each
// category every document where it is not on top, sorted by score; every
// cut between two different scores tried, in turns over the categories
// until a turn changes nothing.
std::vector<float> PlainThresholds(const SScoreTable& table, const Labels& truth) {
  const auto f1 = [](int64_t tp, int64_t fp, int64_t fn) {
    return 2 * tp + fp + fn == 0 ? 0.0 : 2.0 * static_cast<double>(tp) / static_cast<double>(2 * tp + fp + fn);
  };
  const auto has = [](const std::vector<int32_t>& list, int32_t c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  int64_t tp = 0, fp = 0, fn = 0;
  std::vector<std::vector<std::pair<float, bool>>> lists(table.Categories());
  for (size_t d = 0; d < table.Documents(); ++d) {
    const auto top = DecideCategories(table, d, nullptr);
    for (const int32_t c : truth[d]) fn += c < 0 || !has(top, c) ? 1 : 0;
    for (const int32_t c : top) ++(has(truth[d], c) ? tp : fp);
    for (size_t i = 0; i < table.KeptCount(); ++i) {
      const SScoreEntry& entry = table.Kept(d)[i];
      if (!has(top, entry.category)) lists[static_cast<size_t>(entry.category)].emplace_back(entry.score, has(truth[d], entry.category));
    }
  }
  for (auto& list : lists) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  }
  std::vector<float> thresholds(table.Categories(), std::numeric_limits<float>::infinity());
  std::vector<int64_t> addedTp(table.Categories(), 0), addedFp(table.Categories(), 0);
  bool changed = true;
  for (int round = 0; round < 4 && changed; ++round) {
    changed = false;
    for (size_t c = 0; c < lists.size(); ++c) {
      const int64_t baseTp = tp - addedTp[c], baseFp = fp - addedFp[c], baseFn = fn + addedTp[c];
      double best = f1(baseTp, baseFp, baseFn);
      size_t count = 0;
      int64_t bestTp = 0, bestFp = 0, runTp = 0, runFp = 0;
      const auto& list = lists[c];
      for (size_t i = 0; i < list.size(); ++i) {
        ++(list[i].second ? runTp : runFp);
        if (i + 1 < list.size() && list[i + 1].first == list[i].first) continue;
        if (f1(baseTp + runTp, baseFp + runFp, baseFn - runTp) > best + 1e-12) {
          best = f1(baseTp + runTp, baseFp + runFp, baseFn - runTp);
          count = i + 1, bestTp = runTp, bestFp = runFp;
        }
      }
      float threshold = std::numeric_limits<float>::infinity();
      if (count > 0) {
        const float last = list[count - 1].first;
        threshold = count < list.size() ? last - (last - list[count].first) / 2 : last;
        if (!(threshold <= last)) threshold = last;
      }
      changed = changed || threshold != thresholds[c] || bestTp != addedTp[c] || bestFp != addedFp[c];
      thresholds[c] = threshold;
      tp = baseTp + bestTp, fp = baseFp + bestFp, fn = baseFn - bestTp;
      addedTp[c] = bestTp, addedFp[c] = bestFp;
    }
  }
  return thresholds;
}

// The table kept unranked (as the folds keep it) decides, learns its
// thresholds and counts its F1 exactly as the ranked one and as the plain
// search: random tables with many equal scores, negative ones, long
// candidate lists and more categories than a row keeps.
TEST(CategoryDecisions, UnrankedTablesAndThePlainSearchAgree) {
  struct Shape {
    size_t documents, categories;
    int levels;  // distinct scores per category; 0: any
  };
  const Shape shapes[] = {{40, 5, 4}, {700, 12, 0}, {700, 12, 50}, {300, 200, 0}, {300, 200, 8}};
  std::mt19937 random(7);
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.documents) + " x " + std::to_string(shape.categories));
    SScoreTable ranked(shape.documents, shape.categories), unranked(shape.documents, shape.categories, false);
    Labels truth(shape.documents);
    std::vector<float> row(shape.categories);
    for (size_t d = 0; d < shape.documents; ++d) {
      for (size_t c = 0; c < shape.categories; ++c) {
        const float noise = std::uniform_real_distribution<float>(-3.0f, 1.0f)(random);
        row[c] = shape.levels == 0 ? noise : std::round(noise * static_cast<float>(shape.levels)) / 4.0f;
      }
      const size_t own = 1 + random() % 3;
      for (size_t i = 0; i < own; ++i) {
        const auto c = static_cast<int32_t>(random() % (shape.categories + 1)) - 1;  // -1: unknown
        if (std::find(truth[d].begin(), truth[d].end(), c) != truth[d].end()) continue;
        truth[d].push_back(c);
        if (c >= 0) row[static_cast<size_t>(c)] += 1.5f;
      }
      ranked.SetRow(d, row.data());
      unranked.SetRow(d, row.data());
    }
    const std::vector<float> expected = PlainThresholds(ranked, truth);
    ASSERT_EQ(LearnThresholds(ranked, truth), expected);
    ASSERT_EQ(LearnThresholds(unranked, truth), expected);
    EXPECT_LT(std::count(expected.begin(), expected.end(), std::numeric_limits<float>::infinity()),
              static_cast<std::ptrdiff_t>(shape.categories));
    // Thresholds for only the first categories: the others decide by the top score alone.
    const std::vector<float> shorter(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(expected.size() / 2));
    for (const std::vector<float>* thresholds :
         {static_cast<const std::vector<float>*>(nullptr), &expected, &shorter}) {
      Labels decided;
      for (size_t d = 0; d < shape.documents; ++d) {
        decided.push_back(DecideCategories(ranked, d, thresholds));
        ASSERT_EQ(DecideCategories(unranked, d, thresholds), decided.back());
      }
      EXPECT_EQ(MicroF1OfDecisions(unranked, thresholds, truth), MicroF1(decided, truth));
      EXPECT_EQ(MicroF1OfDecisions(ranked, thresholds, truth), MicroF1(decided, truth));
    }
  }
}

TEST(CategoryDecisions, CrossValidationHoldsOutEveryDocumentOnce) {
  // Each fold writes its held-out rows in place into the whole table, as
  // the cross-validation does; a row's score is its own position, and no
  // fold trains on what it scores. So for every split of a repeated
  // cross-validation, and with fewer documents than folds.
  struct Case {
    size_t documents;
    int32_t folds;
  };
  for (const Case c : {Case{10, 3}, Case{7, 5}, Case{3, 5}}) {
    for (size_t repeat = 0; repeat < 4; ++repeat) {
      SCOPED_TRACE(std::to_string(c.documents) + " documents, repeat " + std::to_string(repeat));
      std::vector<int> heldOutCount(c.documents, 0);
      const SFoldSplit split = SplitIntoFolds(c.documents, c.folds, repeat);
      EXPECT_EQ(split.folds.size(), std::min<size_t>(c.documents, static_cast<size_t>(c.folds)));
      SScoreTable table(split.documents, 1, false);
      for (const auto& [training, heldOut] : split.folds) {
        EXPECT_TRUE(std::is_sorted(training.begin(), training.end()));
        EXPECT_TRUE(std::is_sorted(heldOut.begin(), heldOut.end()));
        EXPECT_EQ(training.size() + heldOut.size(), c.documents);
        SScoreTable out = SScoreTable::Into(table, heldOut);
        for (size_t i = 0; i < heldOut.size(); ++i) {
          for (const size_t t : training) EXPECT_NE(t, heldOut[i]);
          ++heldOutCount[heldOut[i]];
          const float score = static_cast<float>(heldOut[i]);
          out.SetRow(i, &score);
        }
      }
      for (size_t d = 0; d < c.documents; ++d) {
        EXPECT_EQ(heldOutCount[d], 1);
        EXPECT_EQ(table.Kept(d)[0].score, static_cast<float>(d));
      }
    }
  }
  // The first split deals the documents out in turn; the others are
  // shuffled, differently for each repeat, and alike on every machine.
  const auto heldOut = [](size_t repeat) {
    std::vector<std::vector<size_t>> folds;
    for (const auto& fold : SplitIntoFolds(10, 3, repeat).folds) folds.push_back(fold.second);
    return folds;
  };
  EXPECT_EQ(heldOut(0), (std::vector<std::vector<size_t>>{{0, 3, 6, 9}, {1, 4, 7}, {2, 5, 8}}));
  EXPECT_EQ(SplitIntoFolds(10, 3).folds, SplitIntoFolds(10, 3, 0).folds);
  EXPECT_EQ(heldOut(1), (std::vector<std::vector<size_t>>{{4, 5, 7, 8}, {0, 1, 6}, {2, 3, 9}}));
  EXPECT_NE(heldOut(2), heldOut(1));
  EXPECT_NE(heldOut(2), heldOut(0));
}

TEST(CategoryDecisions, OnlySmallTrainingFilesRepeatTheirFolds) {
  struct Case {
    size_t documents;
    size_t repeats;
  };
  for (const Case c : {Case{0, 1}, Case{2, 4}, Case{472, 4}, Case{1000, 4}, Case{1001, 3}, Case{1500, 2},
                       Case{2001, 1}, Case{7769, 1}}) {
    EXPECT_EQ(FoldRepeats(c.documents), c.repeats) << c.documents;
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
