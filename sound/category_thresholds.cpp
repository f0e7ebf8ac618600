#include "sound/category_thresholds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Scores in a total order: a NaN below everything.
float Key(float score) { return std::isnan(score) ? -std::numeric_limits<float>::infinity() : score; }

}  // namespace

SScoreTable::SScoreTable(size_t documents, size_t categories)
    : m_categories(categories),
      m_kept(std::min(categories, kMaxKept)),
      m_entries(documents * m_kept),
      m_lowest(documents, 0.0f) {}

void SScoreTable::SetRow(size_t document, const float* scores) {
  SScoreEntry* const kept = m_entries.data() + document * m_kept;
  float lowest = std::numeric_limits<float>::infinity();
  bool nan = false;
  for (size_t c = 0; c < m_categories; ++c) {
    if (std::isnan(scores[c])) nan = true;
    else lowest = std::min(lowest, scores[c]);
  }
  m_lowest[document] = nan ? std::numeric_limits<float>::quiet_NaN() : lowest;
  // The order is total: equal keys go by category.
  using Ranked = std::pair<float, int32_t>;  // key, category
  const auto better = [](const Ranked& a, const Ranked& b) {
    return a.first > b.first || (a.first == b.first && a.second < b.second);
  };
  thread_local std::vector<Ranked> ranked;
  ranked.clear();
  if (m_categories <= m_kept) {
    for (size_t c = 0; c < m_categories; ++c) ranked.emplace_back(Key(scores[c]), static_cast<int32_t>(c));
  } else {
    // The best m_kept of many: a bounded heap, worst on top; most
    // categories fall below its worst key and cost one comparison.
    float worst = -std::numeric_limits<float>::infinity();
    for (size_t c = 0; c < m_categories; ++c) {
      const float key = Key(scores[c]);
      if (ranked.size() == m_kept && !(key > worst)) continue;  // an equal key of a later category loses too
      ranked.emplace_back(key, static_cast<int32_t>(c));
      std::push_heap(ranked.begin(), ranked.end(), better);
      if (ranked.size() > m_kept) {
        std::pop_heap(ranked.begin(), ranked.end(), better);
        ranked.pop_back();
      }
      if (ranked.size() == m_kept) worst = ranked.front().first;
    }
  }
  std::sort(ranked.begin(), ranked.end(), better);
  for (size_t i = 0; i < m_kept; ++i) kept[i] = {ranked[i].second, scores[ranked[i].second]};
}

void SScoreTable::CopyRow(size_t document, const SScoreTable& from, size_t row) {
  std::copy_n(from.Kept(row), m_kept, m_entries.data() + document * m_kept);
  m_lowest[document] = from.m_lowest[row];
}

std::vector<int32_t> DecideCategories(const SScoreTable& table, size_t document, const std::vector<float>* thresholds) {
  std::vector<int32_t> decided;
  if (table.KeptCount() == 0) return decided;
  const SScoreEntry* const kept = table.Kept(document);
  const float best = kept[0].score;
  if (!(best > table.Lowest(document))) return decided;  // no category stands out (also NaN)
  for (size_t i = 0; i < table.KeptCount(); ++i) {
    const auto c = static_cast<size_t>(kept[i].category);
    const bool top = kept[i].score == best;
    const bool above = thresholds != nullptr && c < thresholds->size() && kept[i].score >= (*thresholds)[c];
    if (top || above) decided.push_back(kept[i].category);
  }
  std::sort(decided.begin(), decided.end());
  return decided;
}

std::vector<int32_t> DecideCategories(const float* scores, size_t categories, const std::vector<float>* thresholds) {
  SScoreTable table(1, categories);
  table.SetRow(0, scores);
  return DecideCategories(table, 0, thresholds);
}

namespace {

struct Candidate {
  float score;
  bool positive;
};

double F1(int64_t tp, int64_t fp, int64_t fn) {
  const int64_t denominator = 2 * tp + fp + fn;
  return denominator == 0 ? 0.0 : 2.0 * static_cast<double>(tp) / static_cast<double>(denominator);
}

}  // namespace

std::vector<float> LearnThresholds(const SScoreTable& table, const std::vector<std::vector<int32_t>>& truth) {
  const size_t categories = table.Categories();
  const float kNever = std::numeric_limits<float>::infinity();
  std::vector<float> thresholds(categories, kNever);
  if (categories == 0) return thresholds;
  const size_t documents = table.Documents();
  // The pairs the top decisions settle, and for every category the
  // documents where it is not on top: the ones a threshold can add.
  int64_t tp = 0, fp = 0, fn = 0;
  std::vector<std::vector<Candidate>> candidates(categories);
  for (size_t d = 0; d < documents && d < truth.size(); ++d) {
    const auto top = DecideCategories(table, d, nullptr);
    const auto& actual = truth[d];
    for (const int32_t c : actual) {
      if (c < 0 || std::find(top.begin(), top.end(), c) == top.end()) ++fn;
    }
    for (const int32_t c : top) {
      if (std::find(actual.begin(), actual.end(), c) != actual.end()) ++tp;
      else ++fp;
    }
    // Only the kept scores can pass a threshold.
    const SScoreEntry* const kept = table.Kept(d);
    for (size_t i = 0; i < table.KeptCount(); ++i) {
      const int32_t c = kept[i].category;
      if (std::find(top.begin(), top.end(), c) != top.end()) continue;
      const bool positive = std::find(actual.begin(), actual.end(), c) != actual.end();
      candidates[static_cast<size_t>(c)].push_back({kept[i].score, positive});
    }
  }
  for (auto& list : candidates) {
    // A threshold below the lowest positive only adds false positives: of
    // the candidates below it, only the highest matters (as the next lower
    // score of a cut).
    float lowestPositive = std::numeric_limits<float>::infinity();
    for (const auto& candidate : list) {
      if (candidate.positive) lowestPositive = std::min(lowestPositive, candidate.score);
    }
    const auto below = std::partition(list.begin(), list.end(),
                                      [lowestPositive](const Candidate& c) { return c.score >= lowestPositive; });
    if (below != list.end()) {
      const Candidate highestBelow = *std::max_element(
          below, list.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
      list.erase(below, list.end());
      list.push_back(highestBelow);
    }
    std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  }
  // What each category's threshold adds now.
  std::vector<int64_t> addedTp(categories, 0), addedFp(categories, 0);
  for (int round = 0; round < 4; ++round) {
    bool changed = false;
    for (size_t c = 0; c < categories; ++c) {
      const int64_t baseTp = tp - addedTp[c];
      const int64_t baseFp = fp - addedFp[c];
      const int64_t baseFn = fn + addedTp[c];
      double bestF1 = F1(baseTp, baseFp, baseFn);
      size_t bestCount = 0;
      int64_t bestTp = 0, bestFp = 0;
      int64_t runTp = 0, runFp = 0;
      const auto& list = candidates[c];
      for (size_t i = 0; i < list.size(); ++i) {
        (list[i].positive ? runTp : runFp) += 1;
        // Only cut between different scores.
        if (i + 1 < list.size() && list[i + 1].score == list[i].score) continue;
        const double f = F1(baseTp + runTp, baseFp + runFp, baseFn - runTp);
        if (f > bestF1 + 1e-12) {
          bestF1 = f;
          bestCount = i + 1;
          bestTp = runTp;
          bestFp = runFp;
        }
      }
      float threshold = kNever;
      if (bestCount > 0) {
        const float last = list[bestCount - 1].score;
        // Halfway to the next lower score, so that near misses count too.
        threshold = bestCount < list.size() ? last - (last - list[bestCount].score) / 2 : last;
        if (!(threshold <= last)) threshold = last;
      }
      if (threshold != thresholds[c] || bestTp != addedTp[c] || bestFp != addedFp[c]) changed = true;
      thresholds[c] = threshold;
      tp = baseTp + bestTp;
      fp = baseFp + bestFp;
      fn = baseFn - bestTp;
      addedTp[c] = bestTp;
      addedFp[c] = bestFp;
    }
    if (!changed) break;
  }
  return thresholds;
}

double MicroF1(const std::vector<std::vector<int32_t>>& decided, const std::vector<std::vector<int32_t>>& truth) {
  int64_t tp = 0, fp = 0, fn = 0;
  for (size_t d = 0; d < truth.size(); ++d) {
    const auto& actual = truth[d];
    static const std::vector<int32_t> kNone;
    const auto& chosen = d < decided.size() ? decided[d] : kNone;
    for (const int32_t c : chosen) {
      if (std::find(actual.begin(), actual.end(), c) != actual.end()) ++tp;
      else ++fp;
    }
    for (const int32_t c : actual) {
      if (c < 0 || std::find(chosen.begin(), chosen.end(), c) == chosen.end()) ++fn;
    }
  }
  return F1(tp, fp, fn);
}

SFoldSplit SplitIntoFolds(size_t documents, int32_t folds) {
  SFoldSplit split;
  split.documents = documents;
  const auto n = static_cast<size_t>(std::max(folds, 2));
  for (size_t fold = 0; fold < n; ++fold) {
    std::vector<size_t> training, heldOut;
    for (size_t d = 0; d < documents; ++d) (d % n == fold ? heldOut : training).push_back(d);
    if (!heldOut.empty()) split.folds.emplace_back(std::move(training), std::move(heldOut));
  }
  return split;
}

void FillCrossValidatedScores(const SFoldSplit& split, size_t categories, SScoreTable& table,
                              const NumberedFoldScorer& fitAndScore) {
  table = SScoreTable(split.documents, categories);
  for (size_t fold = 0; fold < split.folds.size(); ++fold) {
    const auto& heldOut = split.folds[fold].second;
    SScoreTable part(heldOut.size(), categories);
    fitAndScore(fold, split.folds[fold].first, heldOut, part);
    for (size_t i = 0; i < heldOut.size(); ++i) table.CopyRow(heldOut[i], part, i);
  }
}

SScoreTable CrossValidatedScores(size_t documents, size_t categories, int32_t folds, const FoldScorer& fitAndScore) {
  SScoreTable table;
  FillCrossValidatedScores(SplitIntoFolds(documents, folds), categories, table,
                           [&](size_t, const std::vector<size_t>& training, const std::vector<size_t>& heldOut,
                               SScoreTable& out) { fitAndScore(training, heldOut, out); });
  return table;
}

void ParallelRanges(size_t count, bool threaded, const std::function<void(size_t, size_t)>& work) {
  if (!threaded || count < 64 || std::thread::hardware_concurrency() < 2) {
    work(0, count);
    return;
  }
  const size_t half = count / 2;
  std::thread second([&] { work(half, count); });
  work(0, half);
  second.join();
}
