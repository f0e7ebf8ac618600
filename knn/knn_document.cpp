/*
 * Builds a k-NN vector from one document's raw text and classifies that text against a trained
 * model. FillDocumentVector counts the words the filter accepts and the model's term index knows,
 * one segment per word. ScoreKnnDocument hands that vector to the model's neighbour search and
 * vote, then tallies the neighbour slots into ranked category scores.
 */
#include "knn/knn_document.h"

#include <algorithm>
#include <string>

#include "engine/corpus.h"
#include "engine/tokenizer.h"
#include "engine/word_map.h"
#include "knn/knn_model.h"

void FillDocumentVector(const CKnnModel& model, const CWordFilter& filter, std::string_view text,
                        CDocumentVector& vector) {
  // The document's vector: its accepted words with their counts. A word the
  // term index does not know is left out, as weighting would drop it.
  vector.m_lstTerms.UseIndex(&model.m_TermIndex);
  auto& segments = vector.m_lstTerms.MutableSegments();
  // Maps a word to its position in segments, so a repeated word raises its count instead of adding
  // a second segment.
  CWordMap<uint32_t> segmentOf;
  std::string scratch;
  CLineReader reader(text);
  while (const auto line = reader.Next()) {
    ForEachAcceptedHashedWord(*line, tokenizer::LineRule::Training, filter, scratch,
                              [&](std::string_view word, uint64_t hash) {
                                const uint32_t* id = model.m_TermIndex.FindId(word, hash);
                                if (id == nullptr) return;
                                if (uint32_t* segment = segmentOf.Find(word, hash)) {
                                  ++segments[*segment].m_nCount;
                                  return;
                                }
                                // The key stored is the term index's copy of the word, which lives
                                // as long as the model.
                                segmentOf.Insert(model.m_TermIndex.Entry(*id).m_strWord, hash,
                                                 static_cast<uint32_t>(segments.size()));
                                // A new segment holds the word id and count 1, with weight 0; for
                                // example "oil wheat oil", both known, gives oil with count 2 and
                                // wheat with count 1.
                                segments.push_back({*id, 1, 0.0f});
                              });
  }
}

SDocumentScores ScoreKnnDocument(CKnnModel& model, const CWordFilter& filter, std::string_view text, int32_t k,
                                 int32_t minimum) {
  CDocumentVector vector;
  FillDocumentVector(model, filter, text, vector);
  // FindNeighbours fills model.m_lstNeighbours, which Vote and the tally below read, so they must
  // come after it.
  model.FindNeighbours(vector, k, minimum);
  SDocumentScores scores;
  scores.decision = model.Vote();
  // The votes as the vote counts them, empty slots left out.
  for (const auto& slot : model.m_lstNeighbours) {
    if (slot.m_strCategory.empty()) continue;
    const auto it = std::find_if(scores.ranked.begin(), scores.ranked.end(),
                                 [&](const SCategoryScore& tally) { return tally.category == slot.m_strCategory; });
    if (it != scores.ranked.end()) {
      it->score += 1.0;
    } else {
      scores.ranked.push_back({slot.m_strCategory, 1.0});
    }
  }
  // The stable sort keeps first-seen order among equal counts: slots a, b, a, b give a 2 then b 2.
  std::stable_sort(scores.ranked.begin(), scores.ranked.end(),
                   [](const SCategoryScore& a, const SCategoryScore& b) { return a.score > b.score; });
  return scores;
}
