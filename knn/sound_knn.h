#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/sound_options.h"
#include "sound/sound_classifier.h"

// k-NN over length-normalised tf-idf vectors with cosine similarity: every
// training document is one vector (tf, or 1 + ln tf when sublinear, times
// ln((1 + N) / (1 + df)) + 1 of the fitted documents), found through an
// inverted index by sparse dot products. Each of the k most similar training
// documents votes for its categories with its similarity squared; a
// category's score is its share of the votes. Ties in similarity go to the
// earlier training document. With a number of features, only that many
// words, the ones most associated with some category (chi-square, see
// sound/feature_selection.h, computed on the fitted documents), make the
// vectors; "auto" offers every word and the best kFeatureCandidate to
// cross-validation.
class CSoundKnnScorer final : public ISoundScorer {
 public:
  explicit CSoundKnnScorer(const SSoundOptions& options) : m_options(options) {}

  void Fit(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions, size_t terms,
           size_t categories) override;
  void Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
             SScoreTable& out) const override;
  std::unique_ptr<ISoundScorer> Fresh() const override { return std::make_unique<CSoundKnnScorer>(m_options); }
  bool RanksOnlyScoredCategories() const override { return true; }
  std::vector<std::unique_ptr<ISoundScorer>> Candidates(size_t terms) const override;
  std::string Choice() const override;

  // A document's unit vector under the fitted weights: (term, weight), for tests.
  std::vector<std::pair<int32_t, float>> Vector(const STermDocument& document) const;

 private:
  SSoundOptions m_options;
  size_t m_terms = 0;
  size_t m_categories = 0;
  std::vector<float> m_idf;  // per term; 0 for a term no fitted document holds
  // The inverted index: the postings of term t are [m_offsets[t], m_offsets[t + 1]).
  std::vector<size_t> m_offsets;
  struct SPosting {
    int32_t document = 0;  // position among the fitted documents
    float weight = 0.0f;
  };
  std::vector<SPosting> m_postings;
  std::vector<std::vector<int32_t>> m_labels;  // categories of each fitted document
};

// The sound k-NN classifier, ready for the engine's passes.
std::unique_ptr<CSoundClassifier> MakeSoundKnn(const SSoundOptions& options);
