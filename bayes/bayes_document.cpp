#include "bayes/bayes_document.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "bayes/bayes_model.h"
#include "engine/document_text.h"

SDocumentScores ScoreBayesDocument(CBayesModel& model, const CWordFilter& filter, std::string_view text) {
  CDocumentTextInMemory memory(text);
  return ScoreBayesDocument(model, filter, memory);
}

SDocumentScores ScoreBayesDocument(CBayesModel& model, const CWordFilter& filter, IDocumentText& text) {
  model.ResetScores();
  // How often each known word occurs, for the logarithms: one term per
  // distinct word and category instead of one per occurrence.
  std::unordered_map<const CWordEntry*, int64_t> occurrences;
  int64_t known = 0;
  SDocumentScores scores;
  text.ForEachWord(tokenizer::LineRule::Test, filter, [&](std::string_view word, uint64_t hash) {
    ++scores.acceptedWords;
    model.ScoreWord(word, hash);
    if (const CWordEntry* entry = model.m_Dictionary.Find(word, hash)) {
      ++occurrences[entry];
      ++known;
      ++scores.knownWords;
    }
  });
  scores.decision = model.Decide();

  // Every known word multiplies a category's score by 1000 times its
  // probability there, or the category's default where it has none.
  const auto& records = model.m_Categories.m_lstCategories;
  const auto log10Factor = [](float p) { return std::log10(static_cast<double>(p) * 1000.0); };
  std::vector<double> logs(records.size());
  std::vector<double> defaults(records.size());
  for (size_t c = 0; c < records.size(); ++c) {
    defaults[c] = log10Factor(records[c].m_fDefault);
    logs[c] = std::log10(static_cast<double>(records[c].m_fPrior));
    if (known > 0) logs[c] += static_cast<double>(known) * defaults[c];
  }
  std::vector<int32_t> seen;
  for (const auto& [entry, count] : occurrences) {
    seen.clear();
    for (const CWordOccurrence& occurrence : entry->m_lstOccurrences) {
      const int32_t c = occurrence.m_nCategory;
      // The first record of a category is the one the score reads.
      if (c < 0 || static_cast<size_t>(c) >= records.size() ||
          std::find(seen.begin(), seen.end(), c) != seen.end() || occurrence.m_fProbability == 0.0f) {
        continue;
      }
      seen.push_back(c);
      const auto at = static_cast<size_t>(c);
      const double difference = log10Factor(occurrence.m_fProbability) - defaults[at];
      if (std::isfinite(difference)) {
        logs[at] += static_cast<double>(count) * difference;
      } else {
        // A default of 0 taken out again: recount that category exactly.
        logs[at] = std::nan("");
      }
    }
  }
  for (size_t c = 0; c < records.size(); ++c) {
    if (!std::isnan(logs[c])) continue;
    double sum = std::log10(static_cast<double>(records[c].m_fPrior));
    for (const auto& [entry, count] : occurrences) {
      float p = entry->GetProbability(records[c].m_strName);
      if (p == 0.0f) p = records[c].m_fDefault;
      sum += static_cast<double>(count) * log10Factor(p);
    }
    logs[c] = sum;
  }
  for (size_t c = 0; c < records.size(); ++c) {
    scores.ranked.push_back({records[c].m_strName, static_cast<double>(records[c].m_fScore), logs[c]});
  }
  std::stable_sort(scores.ranked.begin(), scores.ranked.end(), [](const SCategoryScore& a, const SCategoryScore& b) {
    return a.log10Product > b.log10Product;
  });
  return scores;
}
