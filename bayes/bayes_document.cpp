#include "bayes/bayes_document.h"

#include <algorithm>
#include <string>

#include "bayes/bayes_model.h"
#include "engine/corpus.h"
#include "engine/tokenizer.h"

SDocumentScores ScoreBayesDocument(CBayesModel& model, const CWordFilter& filter, std::string_view text) {
  model.ResetScores();
  SDocumentScores scores;
  std::string scratch;
  CLineReader reader(text);
  while (const auto line = reader.Next()) {
    ForEachAcceptedHashedWord(*line, tokenizer::LineRule::Test, filter, scratch,
                              [&model, &scores](std::string_view word, uint64_t hash) {
                                ++scores.acceptedWords;
                                if (model.m_Dictionary.Find(word, hash) != nullptr) ++scores.knownWords;
                                model.ScoreWord(word, hash);
                              });
  }
  scores.decision = model.Decide();
  for (const auto& record : model.m_Categories.m_lstCategories) {
    scores.ranked.push_back({record.m_strName, static_cast<double>(record.m_fScore)});
  }
  std::stable_sort(scores.ranked.begin(), scores.ranked.end(),
                   [](const SCategoryScore& a, const SCategoryScore& b) { return a.score > b.score; });
  return scores;
}
