#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "parallel/worker_pool.h"
#include "sound/term_corpus.h"

// One kept score of a document (left unset until written: a table's
// entries are never read before their row is set).
struct SScoreEntry {
  int32_t category;
  float score;
};

// Category scores of a set of documents, higher meaning more likely: per
// document its kMaxKept best scores (every category's when there are no
// more), the best first and equal scores in category order, and the
// lowest score of all its categories. Its memory grows with the documents,
// never with documents times categories: a category outside a document's
// best kMaxKept is taken as too unlikely to be decided for it. A table
// made unranked keeps the same scores in no particular order (no sorting:
// decisions and thresholds need no order, only the lists shown do).
class SScoreTable {
 public:
  static constexpr size_t kMaxKept = 128;

  SScoreTable() = default;
  SScoreTable(size_t documents, size_t categories, bool ranked = true);

  // A table that keeps nothing itself: its row i is written into row
  // rows[i] of `target` (which must outlive it), so that a part of a larger
  // table, such as the documents of one fold, is filled in place. Only
  // SetRow may be used on it.
  static SScoreTable Into(SScoreTable& target, const std::vector<size_t>& rows);

  size_t Categories() const { return m_categories; }
  size_t Documents() const { return m_lowest.size(); }
  // Sets the scores of `document` from one score per category. Different
  // documents may be set from different threads at once.
  void SetRow(size_t document, const float* scores);
  // The kept scores of a document, the best first when ranked.
  const SScoreEntry* Kept(size_t document) const { return m_entries.get() + document * m_kept; }
  size_t KeptCount() const { return m_kept; }
  bool Ranked() const { return m_ranked; }
  // The score that comes first in the ranking (a NaN only when every score is one).
  float Best(size_t document) const { return m_best[document]; }
  float Lowest(size_t document) const { return m_lowest[document]; }

 private:
  size_t m_categories = 0;
  size_t m_kept = 0;  // entries per document
  bool m_ranked = true;
  // Not cleared when made: the tables of the cross-validation are large,
  // and each fold's task writes (and so first touches) its own rows.
  std::unique_ptr<SScoreEntry[]> m_entries;
  std::vector<float> m_best;
  std::vector<float> m_lowest;
  SScoreTable* m_target = nullptr;  // with Into
  const std::vector<size_t>* m_rows = nullptr;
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
// The same for the decisions DecideCategories makes for every document of
// `table`, counted without making them.
double MicroF1OfDecisions(const SScoreTable& table, const std::vector<float>* thresholds,
                          const std::vector<std::vector<int32_t>>& truth);

// The folds of a cross-validation over `documents` documents: fold f holds
// the documents whose position modulo the number of folds is f (the first
// list of each pair: every other document).
struct SFoldSplit {
  std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> folds;  // (training, held out)
  size_t documents = 0;
};
SFoldSplit SplitIntoFolds(size_t documents, int32_t folds);
// Another split of the same documents into as many folds, for repeated
// cross-validation: repeat 0 is SplitIntoFolds, each later one deals the
// documents out in an order shuffled by a fixed generator (the same on every
// machine), so every repeat holds out each document once.
SFoldSplit SplitIntoFolds(size_t documents, int32_t folds, size_t repeat);
// How many splits a cross-validation of `documents` documents averages
// over: on a small training file the folds hold so few documents that one
// split cannot tell close settings apart, so it is repeated with other
// splits while documents times repeats stays within kRepeatBudget (at most
// kMaxRepeats); a larger file is split once.
inline constexpr size_t kRepeatBudget = 4000;
inline constexpr size_t kMaxRepeats = 4;
size_t FoldRepeats(size_t documents);
