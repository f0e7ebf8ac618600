#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sound/term_corpus.h"

// One kept score of a document.
struct SScoreEntry {
  int32_t category = 0;
  float score = 0.0f;
};

// Category scores of a set of documents, higher meaning more likely: per
// document its kMaxKept best scores (every category's when there are no
// more), the best first and equal scores in category order, and the
// lowest score of all its categories. Its memory grows with the documents,
// never with documents times categories: a category outside a document's
// best kMaxKept is taken as too unlikely to be decided for it.
class SScoreTable {
 public:
  static constexpr size_t kMaxKept = 128;

  SScoreTable() = default;
  SScoreTable(size_t documents, size_t categories);

  size_t Categories() const { return m_categories; }
  size_t Documents() const { return m_lowest.size(); }
  // Sets the scores of `document` from one score per category. Different
  // documents may be set from different threads at once.
  void SetRow(size_t document, const float* scores);
  // Row `row` of `from`, a table of the same categories, as `document`'s.
  void CopyRow(size_t document, const SScoreTable& from, size_t row);
  // The kept scores of a document, the best first.
  const SScoreEntry* Kept(size_t document) const { return m_entries.data() + document * m_kept; }
  size_t KeptCount() const { return m_kept; }
  float Lowest(size_t document) const { return m_lowest[document]; }

 private:
  size_t m_categories = 0;
  size_t m_kept = 0;  // entries per document
  std::vector<SScoreEntry> m_entries;
  std::vector<float> m_lowest;
};

// The categories decided for a document of a table, in category order:
// every category with the highest score (all of them when several share
// it), then, when `thresholds` is given, every other kept category whose
// score reaches its threshold. A document whose scores are all equal
// decides nothing.
std::vector<int32_t> DecideCategories(const SScoreTable& table, size_t document, const std::vector<float>* thresholds);
// The same for one row of scores, one per category.
std::vector<int32_t> DecideCategories(const float* scores, size_t categories, const std::vector<float>* thresholds);

// Per-category thresholds for multi-label decisions, learned from scores
// that the documents got from models that never saw them (cross-validation
// on the training set). The highest-scoring categories of a document are
// always decided; each threshold is chosen, in turns over the categories
// until nothing improves, to maximise the micro-averaged F1 over every
// (document, category) pair of the given documents. A category that never
// helps gets an infinite threshold.
std::vector<float> LearnThresholds(const SScoreTable& table, const std::vector<std::vector<int32_t>>& truth);

// Micro-averaged F1 over (document, category) pairs of decisions against
// the true categories (-1 entries of `truth` are categories no model knows:
// they count as missed).
double MicroF1(const std::vector<std::vector<int32_t>>& decided, const std::vector<std::vector<int32_t>>& truth);

// Scores every document with a model fitted on the other folds: fold f
// holds the documents whose position modulo `folds` is f. `fitAndScore`
// gets the training positions and the held-out positions and fills one row
// per held-out document (in the order given) of the table it is passed.
using FoldScorer =
    std::function<void(const std::vector<size_t>& training, const std::vector<size_t>& heldOut, SScoreTable& out)>;
SScoreTable CrossValidatedScores(size_t documents, size_t categories, int32_t folds, const FoldScorer& fitAndScore);

// The folds of a cross-validation over `documents` documents: fold f holds
// the documents whose position modulo the number of folds is f (the first
// list of each pair: every other document).
struct SFoldSplit {
  std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> folds;  // (training, held out)
  size_t documents = 0;
};
SFoldSplit SplitIntoFolds(size_t documents, int32_t folds);

// CrossValidatedScores over a split made once, into `table` (reused from
// candidate to candidate); `fitAndScore` also gets the fold's number.
using NumberedFoldScorer = std::function<void(size_t fold, const std::vector<size_t>& training,
                                              const std::vector<size_t>& heldOut, SScoreTable& out)>;
void FillCrossValidatedScores(const SFoldSplit& split, size_t categories, SScoreTable& table,
                              const NumberedFoldScorer& fitAndScore);

// Runs `work(first, last)` over [0, count) in two contiguous halves, one on
// a second thread when `threaded` (each index is written by one call only,
// so the results do not depend on it).
void ParallelRanges(size_t count, bool threaded, const std::function<void(size_t, size_t)>& work);
