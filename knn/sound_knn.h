#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "settings/sound_options.h"
#include "sound/sound_classifier.h"

// k-NN over length-normalised tf-idf vectors with cosine similarity: every
// training document is one vector (tf, or 1 + ln tf when sublinear, times
// ln((1 + N) / (1 + df)) + 1 of the fitted documents), found through an
// inverted index by sparse dot products. Each of the k most similar training
// documents votes for its categories with its similarity squared; a
// category's score is its share of the votes. Ties in similarity go to the
// earlier training document.
class CSoundKnnNeighbourLists;

class CSoundKnnScorer final : public ISoundScorer {
 public:
  explicit CSoundKnnScorer(const SSoundOptions& options, std::shared_ptr<CSoundKnnNeighbourLists> lists = nullptr)
      : m_options(options), m_lists(std::move(lists)) {}

  void Fit(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions, size_t terms,
           size_t categories) override;
  void Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
             SScoreTable& out) const override;
  std::unique_ptr<ISoundScorer> Fresh() const override {
    return std::make_unique<CSoundKnnScorer>(m_options, m_lists);
  }
  bool RanksOnlyScoredCategories() const override { return true; }

  // A document's unit vector under the fitted weights: (term, weight), for tests.
  std::vector<std::pair<int32_t, float>> Vector(const STermDocument& document) const;

 private:
  using Neighbours = std::vector<std::pair<float, int32_t>>;  // (similarity, fitted document), nearest first
  // The `k` nearest fitted documents of `document`, ties to the earlier one.
  // `similarity` (one zero per fitted document) and `touched` are scratch.
  void FindNeighbours(const STermDocument& document, size_t k, std::vector<float>& similarity,
                      std::vector<int32_t>& touched, Neighbours& neighbours) const;
  // Fills `row` with the votes of the first k of `neighbours`.
  void Vote(const Neighbours& neighbours, size_t k, float* row) const;

  SSoundOptions m_options;
  std::shared_ptr<CSoundKnnNeighbourLists> m_lists;
  const void* m_fittedDocuments = nullptr;  // what Fit learned from, kept when lists are shared
  std::vector<size_t> m_fitted;
  size_t m_terms = 0;
  size_t m_categories = 0;
  std::vector<float> m_idf;  // per term; 0 for a term no fitted document holds
  // The inverted index: the postings of term t are [m_offsets[t], m_offsets[t + 1]).
  std::vector<size_t> m_offsets;
  std::vector<int32_t> m_postingDocuments;  // positions among the fitted documents
  std::vector<float> m_postingWeights;
  std::vector<std::vector<int32_t>> m_labels;  // categories of each fitted document
};

// Neighbour lists shared by classifiers that differ only in k (a sweep over
// k): the first search of a set of documents against a fitted set keeps each
// document's `largestK` nearest, and every later scoring of the same
// documents against the same fitted set takes its k nearest from the front
// of those lists. Ties are broken by position, so the first k of the
// largest-k list are exactly the k a search for k finds, and the votes are
// summed in the same order: the scores are those of a search of its own.
// Valid only among scorers whose options differ in k (up to `largestK`) and
// that score the same document vectors (the same corpus read).
class CSoundKnnNeighbourLists {
 public:
  explicit CSoundKnnNeighbourLists(size_t largestK) : m_largestK(largestK) {}
  size_t LargestK() const { return m_largestK; }

  struct SEntry {
    const void* fittedDocuments;
    std::vector<size_t> fitted;
    const void* scoredDocuments;
    std::vector<size_t> scored;
    std::vector<std::vector<std::pair<float, int32_t>>> lists;  // per scored position
  };
  const SEntry* Find(const void* fittedDocuments, const std::vector<size_t>& fitted, const void* scoredDocuments,
                     const std::vector<size_t>& scored) const;
  void Add(SEntry entry) { m_entries.push_back(std::move(entry)); }

 private:
  size_t m_largestK;
  std::vector<SEntry> m_entries;
};

// The sound k-NN classifier, ready for the engine's passes; `lists` shares
// neighbour searches with classifiers that differ from it only in k.
std::unique_ptr<CSoundClassifier> MakeSoundKnn(const SSoundOptions& options,
                                               std::shared_ptr<CSoundKnnNeighbourLists> lists = nullptr);
