#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sound/term_corpus.h"

// Category scores of a set of documents: one row of `categories` scores per
// document, higher meaning more likely.
struct SScoreTable {
  size_t categories = 0;
  std::vector<float> scores;
  const float* Row(size_t document) const { return scores.data() + document * categories; }
  float* Row(size_t document) { return scores.data() + document * categories; }
};

// The categories decided for one row of scores: every category with the
// highest score (all of them when several share it), then, when
// `thresholds` is given, every other category whose score reaches its
// threshold. A row whose scores are all equal decides nothing.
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
