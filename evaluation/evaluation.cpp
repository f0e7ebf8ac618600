/*
 * Scores a prediction set per category. It first builds a name index: model categories, then true
 * names, then decided names, in first-seen order. It then counts TP, FP and FN from each
 * document's deduplicated index sets and derives precision, recall and F1 per row and for the
 * micro and macro rows. Single-label documents also feed a sparse confusion matrix, an ordered map
 * keyed by row and column packed into one 64-bit number.
 */
#include "evaluation/evaluation.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Gives 0 instead of not-a-number, so a category never decided for has precision 0.
double Quotient(double numerator, double denominator) { return denominator == 0.0 ? 0.0 : numerator / denominator; }

void ComputeFigures(SCategoryScores& row) {
  const double tp = row.truePositives;
  const double fp = row.falsePositives;
  const double fn = row.falseNegatives;
  row.precision = Quotient(tp, tp + fp);
  row.recall = Quotient(tp, tp + fn);
  row.f1 = Quotient(2.0 * tp, 2.0 * tp + fp + fn);
}

// The evaluation's categories with an index from name to position.
class CCategoryIndex {
 public:
  size_t Add(const std::string& name) {
    // emplace keeps the first position of a name; a repeated Add returns that position and appends
    // nothing.
    const auto [it, added] = m_positions.emplace(name, m_names.size());
    if (added) m_names.push_back(name);
    return it->second;
  }
  // at throws for a name never added; Evaluate adds every name before it looks any up.
  size_t At(const std::string& name) const { return m_positions.at(name); }
  const std::vector<std::string>& Names() const { return m_names; }

 private:
  std::vector<std::string> m_names;
  std::unordered_map<std::string, size_t> m_positions;
};

}  // namespace

CConfusionMatrix::CConfusionMatrix(std::vector<std::string> names)
    : m_names(std::move(names)),
      m_ties(m_names.size(), 0),
      m_undecided(m_names.size(), 0) {}

void CConfusionMatrix::Add(size_t trueIndex, const std::vector<size_t>& decided) {
  ++m_documents;
  // An empty decision set goes to the undecided column and two or more to the tie column. A single
  // decided index fills a cell keyed with the true index in the high 32 bits and the decided one
  // in the low, so both must fit in 32 bits.
  if (decided.empty()) ++m_undecided[trueIndex];
  else if (decided.size() > 1) ++m_ties[trueIndex];
  else ++m_cells[uint64_t{trueIndex} << 32 | decided.front()];
}

int32_t CConfusionMatrix::Count(size_t trueIndex, size_t decidedIndex) const {
  const auto it = m_cells.find(uint64_t{trueIndex} << 32 | decidedIndex);
  return it == m_cells.end() ? 0 : it->second;
}

std::vector<std::pair<size_t, int32_t>> CConfusionMatrix::RowCells(size_t trueIndex) const {
  std::vector<std::pair<size_t, int32_t>> cells;
  const uint64_t first = uint64_t{trueIndex} << 32;
  // The map orders keys, so a row's cells are contiguous and sorted by column. lower_bound of row
  // << 32 lands on the first, and the loop stops when the high bits change.
  for (auto it = m_cells.lower_bound(first); it != m_cells.end() && (it->first >> 32) == trueIndex; ++it) {
    cells.emplace_back(static_cast<size_t>(it->first & 0xFFFFFFFFu), it->second);
  }
  return cells;
}

std::vector<SConfusion> CConfusionMatrix::LargestConfusions(size_t limit) const {
  std::vector<SConfusion> cells;
  ForEachCell([&](size_t row, size_t column, int32_t count) {
    if (row != column && count > 0) cells.push_back({m_names[row], m_names[column], count});
  });
  // stable_sort keeps the map's row-then-column order among equal counts.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const SConfusion& a, const SConfusion& b) { return a.count > b.count; });
  if (cells.size() > limit) cells.resize(limit);
  return cells;
}

CEvaluation CEvaluation::Evaluate(const SPredictionSet& predictions,
                                  const std::vector<std::string>& modelCategories) {
  CEvaluation result;
  result.m_algorithm = predictions.algorithm;
  result.m_dataset = predictions.dataset;
  result.m_documents = static_cast<int32_t>(predictions.documents.size());

  CCategoryIndex index;
  for (const auto& name : modelCategories) index.Add(name);
  for (const auto& document : predictions.documents) {
    for (const auto& name : document.trueNames) index.Add(name);
  }
  for (const auto& document : predictions.documents) {
    for (const auto& name : document.decided) index.Add(name);
  }
  // For example, model {A, B} and a document with true {C} and decided {D} give positions A 0, B
  // 1, C 2, D 3; A and B stay as all-zero rows.
  for (const auto& name : index.Names()) result.m_categories.push_back({name, 0, 0, 0, 0, 0.0, 0.0, 0.0});
  result.m_confusion = CConfusionMatrix(index.Names());

  std::vector<size_t> truth;
  std::vector<size_t> decided;
  for (const auto& document : predictions.documents) {
    // Names are unique within a list, as CategoryNamesOf gives them; a
    // repeated one still counts once.
    truth.clear();
    decided.clear();
    for (const auto& name : document.trueNames) truth.push_back(index.At(name));
    for (const auto& name : document.decided) decided.push_back(index.At(name));
    // Sorted and deduplicated so each name counts once and binary_search can test membership.
    std::sort(truth.begin(), truth.end());
    truth.erase(std::unique(truth.begin(), truth.end()), truth.end());
    std::vector<size_t> decidedSet = decided;
    std::sort(decidedSet.begin(), decidedSet.end());
    decidedSet.erase(std::unique(decidedSet.begin(), decidedSet.end()), decidedSet.end());

    // For true {A, B} and decided {B, C}, A is a false negative, B a true positive and C a false
    // positive; support rises for A and B.
    for (const size_t t : truth) {
      ++result.m_categories[t].support;
      if (std::binary_search(decidedSet.begin(), decidedSet.end(), t)) ++result.m_categories[t].truePositives;
      else ++result.m_categories[t].falseNegatives;
    }
    for (const size_t d : decidedSet) {
      if (!std::binary_search(truth.begin(), truth.end(), d)) ++result.m_categories[d].falsePositives;
    }
    if (decidedSet.empty()) ++result.m_undecidedDocuments;
    if (decidedSet.size() > 1) ++result.m_multiplyDecided;
    if (decidedSet.size() > 1 && truth.size() == 1) ++result.m_multiplyDecidedOfOne;
    // Only documents with exactly one true name enter the confusion matrix.
    if (truth.size() == 1) result.m_confusion.Add(truth.front(), decidedSet);
  }

  double precisionSum = 0.0;
  double recallSum = 0.0;
  double f1Sum = 0.0;
  for (auto& row : result.m_categories) {
    ComputeFigures(row);
    result.m_micro.support += row.support;
    result.m_micro.truePositives += row.truePositives;
    result.m_micro.falsePositives += row.falsePositives;
    result.m_micro.falseNegatives += row.falseNegatives;
    precisionSum += row.precision;
    recallSum += row.recall;
    f1Sum += row.f1;
  }
  ComputeFigures(result.m_micro);
  // Macro copies the micro sums and replaces only the three figures with plain means. Per-category
  // precisions 1 and 0 give macro precision 0.5, whatever their counts.
  result.m_macro = result.m_micro;
  const double count = static_cast<double>(result.m_categories.size());
  result.m_macro.precision = Quotient(precisionSum, count);
  result.m_macro.recall = Quotient(recallSum, count);
  result.m_macro.f1 = Quotient(f1Sum, count);
  return result;
}

std::vector<SCategoryScores> CEvaluation::TableRows() const {
  std::vector<SCategoryScores> rows = m_categories;
  rows.push_back(m_micro);
  rows.push_back(m_macro);
  return rows;
}
