/*
 * Turns models and result sets into one-row charts. Each public function gathers (value, name)
 * pairs and hands them to one of two helpers. FillThroughControl writes integer values as text
 * through the chart's current row and column. FillThroughGrid writes doubles into the data grid by
 * index. Both number rows and columns from 1, and column i always holds the pair at index i - 1.
 */
#include "ui/chart_fill.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "bayes/bayes_model.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "ui/analysis_figures.h"
#include "ui/ms_chart.h"
#include "ui/qt_text.h"

namespace {

// Integers reach the control as text formatted by the engine's Format and then converted with
// ToQt.
QString Decimal(int32_t value) { return ToQt(Format("%d", {value})); }

// Through the control: one row, a column per value.
void FillThroughControl(CMSChart& chart, const std::vector<std::pair<int32_t, std::string>>& columns,
                        bool labelIndex = false) {
  // SetRow and SetColumn select the cell that SetData and SetColumnLabel act on, so the counts are
  // set and row 1 is selected before the loop. With labelIndex the column label index is set to n
  // and the row label is left alone; otherwise the row label is cleared. With three pairs, column
  // 2 gets columns[1].
  const int n = static_cast<int>(columns.size());
  chart.SetColumnCount(n);
  chart.SetColumnLabelCount(n);
  if (labelIndex) chart.SetColumnLabelIndex(n);
  chart.SetRowCount(1);
  chart.SetRow(1);
  if (!labelIndex) chart.SetRowLabel(QString());
  for (int i = 1; i <= n; ++i) {
    const auto& [value, name] = columns[static_cast<size_t>(i - 1)];
    chart.SetColumn(i);
    chart.SetData(Decimal(value));
    chart.SetColumnLabel(ToQt(name));
  }
}

// Through the data grid: one row, a column per value.
void FillThroughGrid(CMSChart& chart, const std::vector<std::pair<double, std::string>>& columns) {
  const int n = static_cast<int>(columns.size());
  // The grid takes the row and column in every call, so no cell is selected first. Each value goes
  // to row 1, column i, and the row label at (1, 1) is cleared.
  CMSChartDataGrid& grid = chart.DataGrid();
  grid.SetColumnCount(n);
  grid.SetColumnLabelCount(n);
  grid.SetRowCount(1);
  grid.SetRowLabel(1, 1, QString());
  for (int i = 1; i <= n; ++i) {
    const auto& [value, name] = columns[static_cast<size_t>(i - 1)];
    grid.SetData(1, i, value, 0);
    grid.SetColumnLabel(i, 1, ToQt(name));
  }
}

}  // namespace

void FillBayesLearnedCharts(const CBayesModel& model, CMSChart& documents, CMSChart& documentShares,
                            CMSChart& priors, CMSChart& priorShares, CMSChart& distinctWords) {
  // All three lists are filled in one pass, so column i is the same category in every chart, in
  // the order of m_lstCategories. m_fPrior is widened to double for the grid.
  std::vector<std::pair<int32_t, std::string>> counts;
  std::vector<std::pair<double, std::string>> probabilities;
  std::vector<std::pair<int32_t, std::string>> words;
  for (const CCategoryRecord& record : model.m_Categories.m_lstCategories) {
    counts.emplace_back(record.m_nDocuments, record.m_strName);
    probabilities.emplace_back(static_cast<double>(record.m_fPrior), record.m_strName);
    words.emplace_back(record.m_nDistinctWords, record.m_strName);
  }
  // documents and documentShares receive the same counts, and only the second sets the label
  // index. priors and priorShares both get the probabilities through the grid.
  FillThroughControl(documents, counts);
  FillThroughControl(documentShares, counts, true);
  FillThroughGrid(priors, probabilities);
  FillThroughGrid(priorShares, probabilities);
  FillThroughControl(distinctWords, words);
}

void FillKnnLearnedChart(const CKnnModel& model, CMSChart& lengths) {
  // One row per vector in a single column with an empty label, with rows numbered from 1. Each
  // value is the vector's term count. Element lets m_lstVectors hold either objects or owning
  // pointers.
  const int n = static_cast<int>(model.m_lstVectors.size());
  lengths.SetRowCount(n);
  lengths.SetRowLabelCount(n);
  lengths.SetColumnCount(1);
  lengths.SetColumn(1);
  lengths.SetColumnLabel(QString());
  int row = 0;
  for (const auto& entry : model.m_lstVectors) {
    lengths.SetRow(++row);
    lengths.SetData(Decimal(static_cast<int32_t>(Element(entry).m_lstTerms.size())));
  }
}

void FillResultsCharts(const CClassificationResults& r, CMSChart& percentages, CMSChart& shares,
                       CMSChart& precisionRecall, CMSChart& correctPerCategory) {
  // The same three labels serve the first two charts, so percentages and counts line up column by
  // column as undecided, correct, incorrect.
  const std::string undecided = "Neodlu\xE8" "eni";
  const std::string correct = "To\xE8" "ni";
  const std::string incorrect = "Neto\xE8" "ni";
  FillThroughGrid(percentages, {{static_cast<double>(r.m_fUndecidedPercent), undecided},
                                {static_cast<double>(r.m_fCorrectPercent), correct},
                                {static_cast<double>(r.m_fIncorrectPercent), incorrect}});
  FillThroughGrid(shares, {{static_cast<double>(r.m_nUndecided), undecided},
                           {static_cast<double>(r.m_nCorrect), correct},
                           {static_cast<double>(r.m_nIncorrect), incorrect}});
  FillThroughGrid(precisionRecall, {{static_cast<double>(r.m_fPrecision), "Preciznost"},
                                    {static_cast<double>(r.m_fRecall), "Odaziv"}});
  // One column per tally in list order, each holding that tally's correct count.
  std::vector<std::pair<int32_t, std::string>> tallies;
  for (const auto& entry : r.m_lstCategoryTallies) {
    const CCategoryTally& tally = Element(entry);
    tallies.emplace_back(tally.m_nCorrect, tally.m_strName);
  }
  FillThroughControl(correctPerCategory, tallies);
}
