#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/classifier_engine.h"
#include "engine/sinks.h"
#include "knn/knn_model.h"
#include "knn/knn_search.h"
#include "settings/postavke.h"

// Helpers of the k-NN tests.
namespace knn_testing {

// A k-NN model trained on a named corpus as it lies in the working folder
// (stop words loaded), with the engine that trained it; sinks that show
// nothing. `trained` is false when training left no vector.
struct STrainedKnn {
  STrainedKnn(int32_t dataset, bool stopWords, int32_t minWordLength, int32_t minOccurrences, bool plain = false)
      : engine(progress, messages) {
    settings.m_nDataset = dataset;
    settings.m_bUseStopWords = stopWords ? 1 : 0;
    settings.m_nMinWordLength = minWordLength;
    settings.m_nMinOccurrences = minOccurrences;
    model.SetPlainSearch(plain);
    engine.m_pPostavke = &settings;
    engine.m_pKnnModel = &model;
    engine.LoadStopWords();
    engine.TrainKnn();
    trained = !model.m_lstVectors.empty();
  }
  CPostavke settings;
  CNullProgressSink progress;
  CNullMessageSink messages;
  CClassifierEngine engine;
  CKnnModel model;
  bool trained = false;
};

// Fills `k` slots for `test` by the plain scan over `training` and by the
// indexed search, and checks that every slot agrees; adds the training
// vectors the index skipped to `skipped`.
inline void ExpectIndexedFillsAsPlain(const std::vector<std::unique_ptr<CDocumentVector>>& training,
                                      const CDocumentVector& test, size_t k, int64_t& skipped) {
  std::vector<CScoredCategory> plain(k);
  for (const auto& vector : training) InsertIntoSlots(plain, CDocumentVector::Distance(*vector, test), vector->m_strCategory);
  CKnnSearchIndex index;
  index.Build(training);
  CKnnSearchScratch scratch;
  std::vector<CScoredCategory> indexed(k);
  skipped += static_cast<int64_t>(training.size()) - index.Fill(training, test, indexed, scratch);
  ASSERT_EQ(indexed.size(), plain.size());
  for (size_t s = 0; s < k; ++s) {
    ASSERT_EQ(indexed[s].m_fValue, plain[s].m_fValue) << "slot " << s;
    ASSERT_EQ(indexed[s].m_strCategory, plain[s].m_strCategory) << "slot " << s;
  }
}

}  // namespace knn_testing
