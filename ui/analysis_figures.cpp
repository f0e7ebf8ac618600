/*
 * Turns a trained naive Bayes model, a k-NN model or a set of classification results into the
 * display strings of their analysis windows. Each Compute function copies counts and names into a
 * figures record, formatting numbers with Format or FormatFixed, and uses CMaxPick to name the
 * category or word with the largest count, listing every tie. The duration and its label are
 * filled only when some part of the recorded time is positive.
 */
#include "ui/analysis_figures.h"

#include "bayes/bayes_model.h"
#include "engine/text_format.h"
#include "engine/timing.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"

// A smaller value is ignored, an equal one appends its name after a comma, a larger one replaces
// the names; adding 7 for "b" and then 7 for "c" gives "b,c", and only the call for "b" returns
// true.
bool CMaxPick::Add(int64_t value, std::string_view name) {
  if (value < m_best) return false;
  if (value == m_best) {
    m_names += ',';
    m_names += name;
    return false;
  }
  m_names = std::string(name);
  m_best = value;
  return true;
}

// The tied names followed by the best value put through the caller's format, e.g. "b,c" with "
// (%ld)" and 7 gives "b,c (7)".
std::string CMaxPick::Text(std::string_view format) const { return m_names + Format(format, {m_best}); }

std::string DurationText(int32_t hours, int32_t minutes, int32_t seconds) {
  // No positive part means no time was recorded, and the caller then leaves the duration label
  // empty as well.
  if (hours <= 0 && minutes <= 0 && seconds <= 0) return {};
  return FormatDuration(hours, minutes, seconds);
}

BayesLearnedFigures ComputeBayesLearnedFigures(const CBayesModel& model) {
  BayesLearnedFigures f;
  const auto& records = model.m_Categories.m_lstCategories;
  f.algorithm = "Naivni Bayesov klasifikator";
  f.dataset = model.m_strDataset;
  f.documents = Format("%ld", {model.m_Categories.m_nTotal});
  f.categories = Format("%ld", {static_cast<int64_t>(records.size())});
  f.words = Format("%ld", {model.m_Dictionary.m_nWords});

  CMaxPick documents;
  float prior = 0.0f;  // of the first record that reached the maximum
  for (const auto& record : records)
    if (documents.Add(record.m_nDocuments, record.m_strName)) prior = record.m_fPrior;
  f.mostDocuments = documents.Text(" (%ld)");
  // Every tied name is shown with that single prior.
  f.mostProbable = documents.Names() + Format(" (%f)", {prior});

  CMaxPick words;
  for (const auto& record : records) words.Add(record.m_nDistinctWords, record.m_strName);
  f.mostWords = words.Text(" (%ld)");

  f.duration = DurationText(model.m_nHours, model.m_nMinutes, model.m_nSeconds);
  if (!f.duration.empty()) f.durationLabel = "Vrijeme potrebno za u\xE8" "enje:";
  return f;
}

KnnLearnedFigures ComputeKnnLearnedFigures(const CKnnModel& model) {
  KnnLearnedFigures f;
  f.algorithm = Format("%d - nn klasifikator", {static_cast<int32_t>(model.m_nK)});
  f.dataset = model.m_strDataset;
  int32_t vectors = 0;
  CMaxPick longest;
  for (const auto& entry : model.m_lstVectors) {
    const auto& vector = Element(entry);
    longest.Add(static_cast<int64_t>(vector.m_lstTerms.size()), vector.m_strCategory);
    ++vectors;
  }
  f.vectors = Format("%d", {vectors});
  f.longestVector = longest.Text(" (%d)");
  f.words = Format("%d", {model.m_TermIndex.m_nWords});
  // The word with the most occurrences in the training file (every tie),
  // from the term index's counts, bucket by bucket.
  CMaxPick commonest;
  // Walks every entry of every bucket, so ties across buckets are all named.
  for (const auto& bucket : model.m_TermIndex.m_Buckets)
    for (const auto& entry : bucket) commonest.Add(entry->m_nCount, entry->m_strWord);
  f.commonestWord = commonest.Text(" (%d)");
  f.duration = DurationText(model.m_nHours, model.m_nMinutes, model.m_nSeconds);
  if (!f.duration.empty()) f.durationLabel = "Vrijeme potrebno za u\xE8" "enje:";
  return f;
}

ResultsFigures ComputeResultsFigures(const CClassificationResults& r) {
  ResultsFigures f;
  // Percentages are shown with two decimals and a trailing percent sign.
  const auto percent = [](float value) { return FormatFixed(value, 2) + "%"; };
  f.algorithm = r.m_strAlgorithm;
  f.dataset = r.m_strDataset;
  f.documents = Format("%d", {r.m_nDocuments});
  f.undecided = Format("%d", {r.m_nUndecided});
  f.incorrect = Format("%d", {r.m_nIncorrect});
  f.decided = Format("%d", {r.m_nDecided});
  f.correct = Format("%d", {r.m_nCorrect});
  f.undecidedPercent = percent(r.m_fUndecidedPercent);
  f.incorrectPercent = percent(r.m_fIncorrectPercent);
  f.decidedPercent = percent(r.m_fDecidedPercent);
  f.correctPercent = percent(r.m_fCorrectPercent);

  CMaxPick correct;
  CMaxPick incorrect;
  for (const auto& entry : r.m_lstCategoryTallies) {
    const CCategoryTally& tally = Element(entry);
    correct.Add(tally.m_nCorrect, tally.m_strName);
    incorrect.Add(tally.m_nIncorrect, tally.m_strName);
  }
  f.mostCorrect = correct.Text(" (%d)");
  f.mostIncorrect = incorrect.Text(" (%d)");

  f.duration = DurationText(r.m_nHours, r.m_nMinutes, r.m_nSeconds);
  if (!f.duration.empty()) f.durationLabel = "Vrijeme potrebno za klasifikaciju";
  // Precision and recall are shown with four decimals.
  f.precision = FormatFixed(r.m_fPrecision, 4);
  f.recall = FormatFixed(r.m_fRecall, 4);
  return f;
}
