/*
 * Converts a CClassificationResults into an SPredictionSet, copying the run's algorithm and
 * dataset names and splitting each document's true-category and classified strings into name lists
 * with CategoryNamesOf.
 */
#include "evaluation/faithful_predictions.h"

#include <algorithm>

#include "evaluation/classification_results.h"

std::vector<std::string> CategoryNamesOf(std::string_view text) {
  std::vector<std::string> names;
  if (text.find(';') == std::string_view::npos) {
    if (!text.empty()) names.emplace_back(text);
    return names;
  }
  // Each pass takes the piece before the next ';' and drops it and its ';' from the front, so text
  // after the last ';' is never taken. For example, "A;B;A;C" gives A and B: the second A is found
  // among the names and skipped, and C has no ';' after it.
  for (size_t semicolon = text.find(';'); semicolon != std::string_view::npos; semicolon = text.find(';')) {
    const std::string_view name = text.substr(0, semicolon);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    text.remove_prefix(semicolon + 1);
  }
  return names;
}

SPredictionSet PredictionsFromResults(const CClassificationResults& results) {
  SPredictionSet set;
  set.algorithm = results.m_strAlgorithm;
  set.dataset = results.m_strDataset;
  // One prediction per recorded outcome, kept in list order; the scores field stays empty.
  set.documents.reserve(results.m_lstDocuments.size());
  for (const auto& outcome : results.m_lstDocuments) {
    SDocumentPrediction document;
    document.number = outcome->m_nNumber;
    document.trueNames = CategoryNamesOf(outcome->m_strTrueCategories);
    document.decided = CategoryNamesOf(outcome->m_strClassified);
    set.documents.push_back(std::move(document));
  }
  return set;
}
