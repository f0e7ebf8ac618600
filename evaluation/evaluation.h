#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "evaluation/predictions.h"

// The counts and figures of one row of the evaluation table: a category, or
// one of the two averages.
//
// Per category, over (test document, category) pairs: TP the documents whose
// true names and decided names both hold the category, FP those decided for
// it without it among their true names, FN those with it among their true
// names but not decided for it; support the documents whose true names hold
// it (TP + FN). Precision TP / (TP + FP), recall TP / (TP + FN), F1 their
// harmonic mean 2 TP / (2 TP + FP + FN); each is 0 when its denominator is 0.
//
// The micro row sums TP, FP, FN and support over the categories and takes
// its figures from the sums. The macro row carries the same sums; its
// precision, recall and F1 are the plain means of the per-category figures.
struct SCategoryScores {
  std::string name;  // code page 1250; empty in the two average rows
  int32_t support = 0;
  int32_t truePositives = 0;
  int32_t falsePositives = 0;
  int32_t falseNegatives = 0;
  double precision = 0.0;
  double recall = 0.0;
  double f1 = 0.0;
};

// The four figures a run is summed up by: the micro precision, recall and
// F1 and the macro F1 (a row of a sweep, a fold of a cross-validation).
struct SSummaryFigures {
  double microPrecision = 0.0;
  double microRecall = 0.0;
  double microF1 = 0.0;
  double macroF1 = 0.0;
};

// One off-diagonal cell of the confusion matrix.
struct SConfusion {
  std::string trueName;
  std::string decidedName;
  int32_t count = 0;
};

// Which category the single-label test documents were decided for: a row per
// true category, a column per decided category (both in the evaluation's
// category order), and two extra columns per row for the documents decided
// for several names at once (a tie) and for no name (undecided). Documents
// with several true names (or none) are left out. Only the cells that
// occur are kept, so its memory grows with the documents, not with the
// square of the categories.
class CConfusionMatrix {
 public:
  CConfusionMatrix() = default;
  explicit CConfusionMatrix(std::vector<std::string> names);

  // Counts a single-label document: its true category's index and its decided indexes.
  void Add(size_t trueIndex, const std::vector<size_t>& decided);

  const std::vector<std::string>& Names() const { return m_names; }
  int32_t Count(size_t trueIndex, size_t decidedIndex) const;
  // Calls `use(trueIndex, decidedIndex, count)` for every cell that is not
  // 0, rows in order and each row's columns in order.
  template <typename Use>
  void ForEachCell(Use&& use) const {
    for (const auto& [key, count] : m_cells) use(static_cast<size_t>(key >> 32), static_cast<size_t>(key & 0xFFFFFFFFu), count);
  }
  // The cells of one row that are not 0, in column order.
  std::vector<std::pair<size_t, int32_t>> RowCells(size_t trueIndex) const;
  int32_t Ties(size_t trueIndex) const { return m_ties[trueIndex]; }
  int32_t Undecided(size_t trueIndex) const { return m_undecided[trueIndex]; }
  // The documents counted.
  int32_t Documents() const { return m_documents; }

  // The largest off-diagonal cells, largest first (equal counts in row,
  // then column order), at most `limit` of them; empty cells never.
  std::vector<SConfusion> LargestConfusions(size_t limit) const;

 private:
  std::vector<std::string> m_names;
  // The cells that are not 0, by (row << 32 | column): rows true, columns decided.
  std::map<uint64_t, int32_t> m_cells;
  std::vector<int32_t> m_ties;
  std::vector<int32_t> m_undecided;
  int32_t m_documents = 0;
};

// A full evaluation of one prediction set: the per-category table, the
// micro and macro averages and the confusion matrix.
//
// The categories are the training model's (in the model's order), followed
// by every other name met among the test documents' true names and then
// among the decisions, in order of first appearance. A model category that
// no test document holds or is decided for thus stays in the table with
// every figure 0 and lowers the macro average; a test category the model
// never saw counts its documents as false negatives.
class CEvaluation {
 public:
  static CEvaluation Evaluate(const SPredictionSet& predictions, const std::vector<std::string>& modelCategories);

  const std::string& Algorithm() const { return m_algorithm; }
  const std::string& Dataset() const { return m_dataset; }
  int32_t Documents() const { return m_documents; }
  // Documents decided for no name, and for more than one.
  int32_t Undecided() const { return m_undecidedDocuments; }
  int32_t MultiplyDecided() const { return m_multiplyDecided; }
  // Of those decided for more than one, the documents of one true category:
  // what the results window of the original variant counts as undecided.
  int32_t MultiplyDecidedOfOne() const { return m_multiplyDecidedOfOne; }

  const std::vector<SCategoryScores>& Categories() const { return m_categories; }
  const SCategoryScores& Micro() const { return m_micro; }
  const SCategoryScores& Macro() const { return m_macro; }
  SSummaryFigures Summary() const { return {m_micro.precision, m_micro.recall, m_micro.f1, m_macro.f1}; }
  // The table as a window shows it: the categories, then micro, then macro.
  std::vector<SCategoryScores> TableRows() const;

  const CConfusionMatrix& Confusion() const { return m_confusion; }

 private:
  std::string m_algorithm;
  std::string m_dataset;
  int32_t m_documents = 0;
  int32_t m_undecidedDocuments = 0;
  int32_t m_multiplyDecided = 0;
  int32_t m_multiplyDecidedOfOne = 0;
  std::vector<SCategoryScores> m_categories;
  SCategoryScores m_micro;
  SCategoryScores m_macro;
  CConfusionMatrix m_confusion;
};
