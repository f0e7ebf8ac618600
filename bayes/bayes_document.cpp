#include "bayes/bayes_document.h"

#include <algorithm>
#include <string>

#include "bayes/bayes_model.h"
#include "engine/corpus.h"
#include "engine/tokenizer.h"

SDocumentScores ScoreBayesDocument(CBayesModel& model, const CWordFilter& filter, std::string_view text) {
  model.ResetScores();
  std::string scratch;
  CLineReader reader(text);
  while (const auto line = reader.Next()) {
    ForEachAcceptedHashedWord(*line, tokenizer::LineRule::Test, filter, scratch,
                              [&model](std::string_view word, uint64_t hash) { model.ScoreWord(word, hash); });
  }
  SDocumentScores scores;
  scores.decision = model.Decide();
  for (const auto& record : model.m_Categories.m_lstCategories) {
    scores.ranked.push_back({record.m_strName, static_cast<double>(record.m_fScore)});
  }
  std::stable_sort(scores.ranked.begin(), scores.ranked.end(),
                   [](const SCategoryScore& a, const SCategoryScore& b) { return a.score > b.score; });
  return scores;
}
