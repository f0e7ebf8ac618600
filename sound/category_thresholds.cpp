#include "sound/category_thresholds.h"

#include <algorithm>
#include <cstdlib>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Scores in a total order: a NaN below everything.
float Key(float score) { return std::isnan(score) ? -std::numeric_limits<float>::infinity() : score; }

}  // namespace

SScoreTable::SScoreTable(size_t documents, size_t categories, bool ranked)
    : m_categories(categories),
      m_kept(std::min(categories, kMaxKept)),
      m_ranked(ranked),
      m_entries(std::make_unique_for_overwrite<SScoreEntry[]>(documents * m_kept)),
      m_best(documents, 0.0f),
      m_lowest(documents, 0.0f) {}

SScoreTable SScoreTable::Into(SScoreTable& target, const std::vector<size_t>& rows) {
  SScoreTable view;
  view.m_categories = target.m_categories;
  view.m_kept = target.m_kept;
  view.m_ranked = target.m_ranked;
  view.m_target = &target;
  view.m_rows = &rows;
  return view;
}

void SScoreTable::SetRow(size_t document, const float* scores) {
  if (m_target != nullptr) {
    m_target->SetRow((*m_rows)[document], scores);
    return;
  }
  SScoreEntry* const kept = m_entries.get() + document * m_kept;
  float lowest = std::numeric_limits<float>::infinity();
  bool nan = false;
  if (m_categories > 0 && m_categories <= m_kept && !m_ranked) {
    // Every category is kept: in category order, the first of the best in
    // front; one pass finds the lowest and the best.
    size_t best = 0;
    float bestKey = Key(scores[0]);
    for (size_t c = 0; c < m_categories; ++c) {
      const float score = scores[c];
      kept[c] = {static_cast<int32_t>(c), score};
      if (std::isnan(score)) {
        nan = true;
        continue;
      }
      lowest = std::min(lowest, score);
      if (score > bestKey) {
        bestKey = score;
        best = c;
      }
    }
    m_lowest[document] = nan ? std::numeric_limits<float>::quiet_NaN() : lowest;
    m_best[document] = scores[best];
    return;
  }
  for (size_t c = 0; c < m_categories; ++c) {
    if (std::isnan(scores[c])) nan = true;
    else lowest = std::min(lowest, scores[c]);
  }
  m_lowest[document] = nan ? std::numeric_limits<float>::quiet_NaN() : lowest;
  if (m_categories == 0) return;
  // The order is total: equal keys go by category.
  using Ranked = std::pair<float, int32_t>;  // key, category
  const auto better = [](const Ranked& a, const Ranked& b) {
    return a.first > b.first || (a.first == b.first && a.second < b.second);
  };
  if (m_categories <= m_kept && !m_ranked) {
    // Every category is kept: in category order, the first of the best in front.
    size_t best = 0;
    for (size_t c = 0; c < m_categories; ++c) {
      kept[c] = {static_cast<int32_t>(c), scores[c]};
      if (Key(scores[c]) > Key(scores[best])) best = c;
    }
    m_best[document] = scores[best];
    return;
  }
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
  if (m_ranked) {
    std::sort(ranked.begin(), ranked.end(), better);
  } else {
    // The heap's order will do; only the best is wanted in front.
    std::swap(ranked.front(), *std::min_element(ranked.begin(), ranked.end(), better));
  }
  for (size_t i = 0; i < m_kept; ++i) kept[i] = {ranked[i].second, scores[ranked[i].second]};
  m_best[document] = kept[0].score;
}

std::vector<int32_t> DecideCategories(const SScoreTable& table, size_t document, const std::vector<float>* thresholds) {
  std::vector<int32_t> decided;
  if (table.KeptCount() == 0) return decided;
  const SScoreEntry* const kept = table.Kept(document);
  const float best = table.Best(document);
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

double F1(int64_t tp, int64_t fp, int64_t fn) {
  const int64_t denominator = 2 * tp + fp + fn;
  return denominator == 0 ? 0.0 : 2.0 * static_cast<double>(tp) / static_cast<double>(denominator);
}

// A score as an unsigned key in the opposite order (the highest score the
// smallest key), NaN after every number and -0 as 0; and back.
uint32_t DescendingKey(float score) {
  if (std::isnan(score)) return std::numeric_limits<uint32_t>::max();
  if (score == 0.0f) score = 0.0f;
  const auto bits = std::bit_cast<uint32_t>(score);
  return (bits & 0x80000000u) != 0 ? bits : ~(bits | 0x80000000u);
}

float ScoreOfKey(uint32_t key) {
  return std::bit_cast<float>((key & 0x80000000u) != 0 ? key : ~key & 0x7FFFFFFFu);
}

// A threshold candidate: the key of its score in the upper half, 1 in the
// lowest bit when the category is one of the document's own.
using Candidate = uint64_t;
Candidate MakeCandidate(float score, bool positive) {
  return (static_cast<uint64_t>(DescendingKey(score)) << 32) | (positive ? 1u : 0u);
}
float ScoreOf(Candidate candidate) { return ScoreOfKey(static_cast<uint32_t>(candidate >> 32)); }
bool IsPositive(Candidate candidate) { return (candidate & 1u) != 0; }

// Sorts candidates by their keys, the highest score first (the order of
// equal scores does not matter: thresholds only ever cut between different
// ones). A least-significant-digit radix sort over the key's bytes, each
// pass skipped when every candidate has the same byte there.
void SortCandidates(Candidate* first, Candidate* last, std::vector<Candidate>& scratch) {
  const auto n = static_cast<size_t>(last - first);
  if (n < 256) {
    std::sort(first, last);
    return;
  }
  scratch.resize(n);
  Candidate* from = first;
  Candidate* to = scratch.data();
  // The counts of every byte in one pass: a pass only reorders the
  // candidates, so each byte's counts are the same before every pass.
  size_t counts[4][257] = {};
  for (size_t i = 0; i < n; ++i) {
    const auto key = static_cast<uint32_t>(first[i] >> 32);
    ++counts[0][(key & 0xFFu) + 1];
    ++counts[1][((key >> 8) & 0xFFu) + 1];
    ++counts[2][((key >> 16) & 0xFFu) + 1];
    ++counts[3][(key >> 24) + 1];
  }
  for (int byte = 0; byte < 4; ++byte) {
    const int shift = 32 + 8 * byte;
    size_t* const count = counts[byte];
    if (count[((from[0] >> shift) & 0xFFu) + 1] == n) continue;
    for (size_t b = 1; b < 257; ++b) count[b] += count[b - 1];
    for (size_t i = 0; i < n; ++i) to[count[(from[i] >> shift) & 0xFFu]++] = from[i];
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + n, first);
}

// The top decisions of a document: the kept categories with the best score,
// when it stands out above the lowest (as DecideCategories without thresholds).
struct STop {
  STop(const SScoreTable& table, size_t document)
      : best(table.Best(document)), stands(table.Best(document) > table.Lowest(document)) {}
  bool operator()(const SScoreEntry& entry) const { return stands && entry.score == best; }
  float best;
  bool stands;
};

bool Contains(const std::vector<int32_t>& categories, int32_t category) {
  return std::find(categories.begin(), categories.end(), category) != categories.end();
}

}  // namespace

std::vector<float> LearnThresholds(const SScoreTable& table, const std::vector<std::vector<int32_t>>& truth) {
  const size_t categories = table.Categories();
  const float kNever = std::numeric_limits<float>::infinity();
  std::vector<float> thresholds(categories, kNever);
  if (categories == 0) return thresholds;
  const size_t documents = std::min(table.Documents(), truth.size());
  const size_t kept = table.KeptCount();
  // The pairs the top decisions settle, and for every category the
  // documents where it is not on top: the ones a threshold can add. A
  // threshold below a category's lowest such positive only adds false
  // positives: of the candidates below it, only the highest matters (as the
  // next lower score of a cut). So the lowest positives come first, then
  // the candidates that matter are counted and laid out category after
  // category, in document order.
  int64_t tp = 0, fp = 0, fn = 0;
  std::vector<uint8_t> top(categories, 0);
  // The current document's true categories, marked while it is read.
  std::vector<uint8_t> own(categories, 0);
  const auto mark = [&](size_t d, uint8_t value) {
    for (const int32_t c : truth[d]) {
      if (c >= 0 && static_cast<size_t>(c) < categories) own[static_cast<size_t>(c)] = value;
    }
  };
  std::vector<float> lowestPositive(categories, std::numeric_limits<float>::infinity());
  for (size_t d = 0; d < documents; ++d) {
    const SScoreEntry* const row = table.Kept(d);
    const auto& actual = truth[d];
    const STop onTop(table, d);
    mark(d, 1);
    for (size_t i = 0; i < kept; ++i) {
      const auto c = static_cast<size_t>(row[i].category);
      const bool positive = own[c] != 0;
      if (onTop(row[i])) {
        top[c] = 1;
        ++(positive ? tp : fp);
      } else if (positive) {
        lowestPositive[c] = std::min(lowestPositive[c], ScoreOf(MakeCandidate(row[i].score, true)));
      }
    }
    for (const int32_t c : actual) {
      if (c < 0 || static_cast<size_t>(c) >= categories || top[static_cast<size_t>(c)] == 0) ++fn;
    }
    for (size_t i = 0; i < kept; ++i) top[static_cast<size_t>(row[i].category)] = 0;
    mark(d, 0);
  }
  // Every pair not on top as (category, score, positive), in document order.
  const auto eachCandidate = [&](const auto& visit) {
    for (size_t d = 0; d < documents; ++d) {
      const SScoreEntry* const row = table.Kept(d);
      const STop onTop(table, d);
      mark(d, 1);
      for (size_t i = 0; i < kept; ++i) {
        if (onTop(row[i])) continue;
        const auto c = static_cast<size_t>(row[i].category);
        visit(c, row[i].score, own[c] != 0);
      }
      mark(d, 0);
    }
  };
  // A score reaches a category's lowest positive exactly when its
  // candidate's score does (a NaN never; -0 as 0), so the candidates of
  // the scores below it alone need making.
  std::vector<size_t> offsets(categories + 1, 0);
  std::vector<Candidate> highestBelow(categories, 0);
  std::vector<uint8_t> below(categories, 0);
  // The score of highestBelow: a number under it (a NaN is under nothing)
  // makes a later candidate, never an earlier one.
  std::vector<float> highestBelowScore(categories, 0.0f);
  // Positives per category: a cut worth rating follows at least one.
  std::vector<size_t> cutOffsets(categories + 1, 0);
  eachCandidate([&](size_t c, float score, bool positive) {
    if (score >= lowestPositive[c]) {
      ++offsets[c + 1];
      if (positive) ++cutOffsets[c + 1];
      return;
    }
    if (below[c] != 0 && score < highestBelowScore[c]) return;
    const Candidate candidate = MakeCandidate(score, positive);
    if (below[c] == 0 || candidate < highestBelow[c]) {
      below[c] = 1;
      highestBelow[c] = candidate;
      highestBelowScore[c] = ScoreOf(candidate);
    }
  });
  for (size_t c = 0; c < categories; ++c) offsets[c + 1] += offsets[c] + below[c];
  std::vector<Candidate> candidates(offsets[categories]);
  {
    std::vector<size_t> fill(offsets.begin(), offsets.end() - 1);
    eachCandidate([&](size_t c, float score, bool positive) {
      if (score >= lowestPositive[c]) candidates[fill[c]++] = MakeCandidate(score, positive);
    });
    for (size_t c = 0; c < categories; ++c) {
      if (below[c] != 0) candidates[fill[c]++] = highestBelow[c];
    }
  }
  // Each category's list, best first. The lists are independent: they are
  // sorted at once, in pieces of about equal size.
  std::vector<size_t> ends(offsets.begin() + 1, offsets.end());
  const size_t pieces = std::min(categories, WorkerThreads() * 4);
  std::vector<size_t> pieceStart(pieces + 1, categories);
  for (size_t c = 0, piece = 0; c < categories && piece < pieces; ++c) {
    if (offsets[c] * pieces >= piece * offsets[categories]) pieceStart[piece++] = c;
  }
  pieceStart[0] = 0;
  // The cuts worth rating: after the last of equal scores, and only where
  // the scores since the cut before add a positive. A cut that adds only
  // negatives never rates higher than the one before it (the same true
  // positives, more false ones), so it never becomes a category's best.
  struct SCut {
    size_t count;  // candidates above the cut
    int64_t tp;
    int64_t fp;
  };
  for (size_t c = 0; c < categories; ++c) {
    // The highest below (a NaN's candidate may be a positive one).
    if (below[c] != 0 && IsPositive(highestBelow[c])) ++cutOffsets[c + 1];
    cutOffsets[c + 1] += cutOffsets[c];
  }
  std::vector<SCut> cuts(cutOffsets[categories]);
  std::vector<size_t> cutCount(categories, 0);
  ParallelFor(pieces, [&](size_t piece) {
    std::vector<Candidate> scratch;
    for (size_t c = pieceStart[piece]; c < pieceStart[piece + 1]; ++c) {
      Candidate* const list = candidates.data() + offsets[c];
      const size_t size = offsets[c + 1] - offsets[c];
      SortCandidates(list, list + size, scratch);
      SCut* const out = cuts.data() + cutOffsets[c];
      int64_t runTp = 0, runFp = 0;
      bool positiveSinceCut = false;
      for (size_t i = 0; i < size; ++i) {
        const bool positive = IsPositive(list[i]);
        (positive ? runTp : runFp) += 1;
        positiveSinceCut = positiveSinceCut || positive;
        if (i + 1 < size && ScoreOf(list[i + 1]) == ScoreOf(list[i])) continue;
        if (positiveSinceCut) out[cutCount[c]++] = {i + 1, runTp, runFp};
        positiveSinceCut = false;
      }
    }
  });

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
      const Candidate* const list = candidates.data() + offsets[c];
      const size_t size = ends[c] - offsets[c];
      const SCut* const cut = cuts.data() + cutOffsets[c];
      for (size_t k = 0; k < cutCount[c]; ++k) {
        const double f = F1(baseTp + cut[k].tp, baseFp + cut[k].fp, baseFn - cut[k].tp);
        if (f > bestF1 + 1e-12) {
          bestF1 = f;
          bestCount = cut[k].count;
          bestTp = cut[k].tp;
          bestFp = cut[k].fp;
        }
      }
      float threshold = kNever;
      if (bestCount > 0) {
        const float last = ScoreOf(list[bestCount - 1]);
        // Halfway to the next lower score, so that near misses count too.
        threshold = bestCount < size ? last - (last - ScoreOf(list[bestCount])) / 2 : last;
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

double MicroF1OfDecisions(const SScoreTable& table, const std::vector<float>* thresholds,
                          const std::vector<std::vector<int32_t>>& truth) {
  int64_t tp = 0, fp = 0, fn = 0;
  std::vector<uint8_t> decided(table.Categories(), 0);
  // Every category's threshold, +inf for none: a score reaches +inf only
  // when it is +inf itself, and then it is the best score, decided anyway.
  // Held in locals, since the stores of the marks below may alias anything.
  const size_t categories = table.Categories();
  std::vector<float> bar(categories, std::numeric_limits<float>::infinity());
  if (thresholds != nullptr) std::copy_n(thresholds->begin(), std::min(categories, thresholds->size()), bar.begin());
  const bool anyBar = thresholds != nullptr && !thresholds->empty();
  const float* const bars = bar.data();
  uint8_t* const marks = decided.data();
  for (size_t d = 0; d < truth.size(); ++d) {
    const auto& actual = truth[d];
    const SScoreEntry* const row = d < table.Documents() ? table.Kept(d) : nullptr;
    const float best = row != nullptr ? table.Best(d) : 0.0f;
    const bool stands = row != nullptr && best > table.Lowest(d);
    const size_t kept = stands ? table.KeptCount() : 0;
    for (size_t i = 0; i < kept; ++i) {
      const float score = row[i].score;
      const auto c = static_cast<size_t>(row[i].category);
      if (score == best || (anyBar && score >= bars[c])) {
        marks[c] = 1;
        ++(Contains(actual, row[i].category) ? tp : fp);
      }
    }
    for (const int32_t c : actual) {
      if (c < 0 || static_cast<size_t>(c) >= decided.size() || decided[static_cast<size_t>(c)] == 0) ++fn;
    }
    for (size_t i = 0; i < kept; ++i) decided[static_cast<size_t>(row[i].category)] = 0;
  }
  return F1(tp, fp, fn);
}

SFoldSplit SplitIntoFolds(size_t documents, int32_t folds) { return SplitIntoFolds(documents, folds, 0); }

SFoldSplit SplitIntoFolds(size_t documents, int32_t folds, size_t repeat) {
  // The order the documents are dealt out in: as they are for repeat 0,
  // else a Fisher-Yates shuffle drawn from a splitmix64 sequence seeded by
  // the repeat (no library generator, so every machine splits alike).
  std::vector<size_t> order(documents);
  for (size_t d = 0; d < documents; ++d) order[d] = d;
  if (repeat > 0) {
    uint64_t state = 0x5DEECE66DULL * repeat;
    const auto next = [&state] {
      uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      return z ^ (z >> 31);
    };
    for (size_t i = documents; i > 1; --i) std::swap(order[i - 1], order[next() % i]);
  }
  SFoldSplit split;
  split.documents = documents;
  const auto n = static_cast<size_t>(std::max(folds, 2));
  for (size_t fold = 0; fold < n; ++fold) {
    std::vector<size_t> training, heldOut;
    for (size_t i = 0; i < documents; ++i) (i % n == fold ? heldOut : training).push_back(order[i]);
    // Positions ascending, as the first split has them.
    std::sort(training.begin(), training.end());
    std::sort(heldOut.begin(), heldOut.end());
    if (!heldOut.empty()) split.folds.emplace_back(std::move(training), std::move(heldOut));
  }
  return split;
}

size_t FoldRepeats(size_t documents) {
  if (documents == 0) return 1;
  return std::clamp<size_t>(kRepeatBudget / documents, 1, kMaxRepeats);
}
