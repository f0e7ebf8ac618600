#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "settings/sound_options.h"
#include "sound/sound_classifier.h"

// k-NN over length-normalised tf-idf vectors with cosine similarity: every
// training document is one vector (tf, or 1 + ln tf when sublinear, times
// ln((1 + N) / (1 + df)) + 1 of the fitted documents), found through an
// inverted index by sparse dot products. Each of the k most similar training
// documents votes for its categories with its similarity (or its square); a
// category's score is its share of the votes. Ties in similarity go to the
// earlier training document. With a number of features, only that many
// words, the ones most associated with some category (chi-square, see
// sound/feature_selection.h, computed on the fitted documents), make the
// vectors; "auto" offers every word and the best kFeatureCandidates to
// cross-validation. With a centroid weight w, a category's score is
// (1 - w) times its share of the votes plus w times the cosine of the
// document and the category's centroid (the sum of the unit vectors of its
// fitted documents, made unit length), each cosine scaled per category
// when knnCentroidScale says so.
class CSoundKnnNeighbourLists;

class CSoundKnnScorer final : public ISoundScorer {
 public:
  explicit CSoundKnnScorer(const SSoundOptions& options, std::shared_ptr<CSoundKnnNeighbourLists> lists = nullptr)
      : m_options(options), m_lists(std::move(lists)) {}

  void Fit(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions, size_t terms,
           size_t categories) override;
  void Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
             SScoreTable& out) const override;
  std::unique_ptr<ISoundScorer> With(const SSoundOptions& options) const override {
    return std::make_unique<CSoundKnnScorer>(options, m_lists);
  }
  bool RanksOnlyScoredCategories() const override { return true; }
  // A pair such as "interest rates" matches documents that a bag of its two
  // words would not; the folds decide whether that helps.
  bool OffersWordPairs() const override { return true; }
  // Centroid weight, word weights, words, k, vote, centroid scales.
  std::vector<std::vector<SettingValue>> Axes(const SSoundOptions& options, size_t terms) const override;
  // One search per fold and choice of words, for the largest k of the
  // grid: every k and vote takes its nearest from its front.
  void ScoreFold(const SSoundOptions& candidate, size_t fold, const std::vector<STermDocument>& documents,
                 const std::vector<size_t>& training, const std::vector<size_t>& heldOut, size_t terms,
                 size_t categories, SScoreTable& out) override;
  void EndFolds() override {
    m_folds.clear();
    m_foldChiSquare.clear();
  }
  std::string Describe(const SSoundOptions& options) const override;
  std::string DescribeForReports(const SSoundOptions& options) const override;
  const SSoundOptions& Options() const override { return m_options; }

  // A document's unit vector under the fitted weights: (term, weight), for tests.
  std::vector<std::pair<int32_t, float>> Vector(const STermDocument& document) const;
  // The k nearest fitted documents of `document` as scoring finds them:
  // (similarity, position among the fitted documents), nearest first.
  std::vector<std::pair<float, int32_t>> Nearest(const STermDocument& document) const;
  // A fitted document's vector, read back from the index: (term, weight), terms ascending.
  std::vector<std::pair<int32_t, float>> FittedVector(int32_t fitted) const;
  // Whether each neighbour votes with its similarity squared (else the similarity).
  bool VotesSquared() const { return m_options.vote != SSoundOptions::Vote::Similarity; }
  // The share of a score that comes from the centroids (0 to 1), and the
  // cosine of `document` and the centroid of `category` (0 when no centroid
  // counts).
  double CentroidWeight() const { return m_options.knnCentroid > 0 ? m_options.knnCentroid / 100.0 : 0.0; }
  float CentroidSimilarity(const STermDocument& document, int32_t category) const;
  // A fitted document's categories.
  std::span<const int32_t> Labels(int32_t fitted) const {
    const auto i = static_cast<size_t>(fitted);
    return {m_labels.data() + m_labelOffsets[i], m_labelOffsets[i + 1] - m_labelOffsets[i]};
  }
  // The k nearest of each of documents[scored] under `a` and under `b`,
  // fitted on the same documents with other words or other weights of
  // them, found in one pass over the postings of both as cross-validation
  // finds them:
  // (nearest under a, nearest under b) per scored document, as Nearest()
  // of each gives them.
  static std::pair<std::vector<std::vector<std::pair<float, int32_t>>>, std::vector<std::vector<std::pair<float, int32_t>>>>
  NearestUnderBoth(const CSoundKnnScorer& a, const CSoundKnnScorer& b, const std::vector<STermDocument>& documents,
                   const std::vector<size_t>& scored, size_t k);

 private:
  using Neighbours = std::vector<std::pair<float, int32_t>>;  // (similarity, fitted document), nearest first
  // The `k` nearest fitted documents of `document`, ties to the earlier one.
  // `similarity` (one zero per fitted document) is scratch.
  void FindNeighbours(const STermDocument& document, size_t k, std::vector<float>& similarity,
                      Neighbours& neighbours) const {
    FindNeighbours(Vector(document), k, similarity, neighbours);
  }
  // The same for a document given as its vector.
  void FindNeighbours(const std::vector<std::pair<int32_t, float>>& vector, size_t k, std::vector<float>& similarity,
                      Neighbours& neighbours) const;
  // The k nearest of documents[positions[i]] into lists[i - first] for
  // every i of [first, last); `withVector(i, vector)`, when given,
  // is called with each document's vector.
  void SearchRange(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions, size_t first,
                     size_t last, size_t k, Neighbours* lists,
                     const std::function<void(size_t, const std::vector<std::pair<int32_t, float>>&)>& withVector) const;
  // The postings of two fits on the same documents that differ in the
  // words they keep or in their weights, side by side: per term, every document either
  // holds, with its weight under each fit (0 where a fit leaves the word out).
  struct SPostingPair {
    int32_t document = 0;
    float weights[2] = {0.0f, 0.0f};
  };
  struct SPostingPairs {
    std::vector<size_t> offsets;  // of term t: [offsets[t], offsets[t + 1])
    std::vector<SPostingPair> postings;
  };
  static SPostingPairs PairPostings(const CSoundKnnScorer& a, const CSoundKnnScorer& b);
  // SearchRange under this fit and `other` at once through `pairs`, the
  // lists into lists[i - first] and otherLists[i - first];
  // `withVectors(i, vector, otherVector)`, when given, is called with each
  // document's vector under each fit.
  using VectorPairAction = std::function<void(size_t, const std::vector<std::pair<int32_t, float>>&,
                                              const std::vector<std::pair<int32_t, float>>&)>;
  void SearchPairRange(const CSoundKnnScorer& other, const SPostingPairs& pairs,
                       const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                       size_t first, size_t last, size_t k, Neighbours* lists, Neighbours* otherLists,
                       const VectorPairAction& withVectors) const;
  // Fits the fold `training` under `options` for ScoreFold (chi-square as given, or none).
  static std::unique_ptr<CSoundKnnScorer> FitFold(const SSoundOptions& options, const std::vector<double>* chiSquare,
                                                  const std::vector<STermDocument>& documents,
                                                  const std::vector<size_t>& training, size_t terms, size_t categories);
  // Fills `row` with the votes of the first k of `neighbours`, by this
  // scorer's vote or by `vote`.
  void Vote(const Neighbours& neighbours, size_t k, float* row) const { Vote(neighbours, k, m_options.vote, row); }
  void Vote(const Neighbours& neighbours, size_t k, SSoundOptions::Vote vote, float* row) const;
  // Mixes the centroid cosines of `document` into `row`, the votes, with
  // this scorer's centroid weight and scales or with `centroid`
  // (hundredths) and `scaled`. `scratch` holds one zero per category and is left so.
  void AddCentroids(const STermDocument& document, std::vector<float>& scratch, float* row) const {
    AddCentroids(document, m_options.knnCentroid, m_options.knnCentroidScale == SSoundOptions::Toggle::On, scratch,
                 row);
  }
  void AddCentroids(const STermDocument& document, int32_t centroid, bool scaled, std::vector<float>& scratch,
                    float* row) const;
  // Adds to cosines[c] the cosine of `vector` and category c's centroid, for every category.
  void CentroidCosines(const std::vector<std::pair<int32_t, float>>& vector, float* cosines) const;
  // Mixes `cosines` into `row`, the votes, with the centroid weight
  // `hundredths` (above 0), each cosine times its category's scale when `scaled`.
  void MixCentroids(int32_t hundredths, bool scaled, const float* cosines, float* row) const;
  // Fills the centroid index from the postings and the labels, and the
  // categories' scales unless the options leave them off (`members`: the
  // fitted documents with some word, per category).
  void FitCentroids(const std::vector<int32_t>& members);
  // The setting of the folds' search that cross-validation tries along
  // with `candidate` on the same fold, if any (searched with it in one pass).
  std::optional<SSoundOptions> Partner(const SSoundOptions& candidate, size_t terms) const;
  // The largest k the candidates of these options try.
  size_t LargestCandidateK() const;

  SSoundOptions m_options;
  std::shared_ptr<CSoundKnnNeighbourLists> m_lists;
  const void* m_fittedDocuments = nullptr;  // what Fit learned from, kept when lists are shared
  std::vector<size_t> m_fitted;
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
  // The categories of each fitted document, one after another: those of
  // document i are [m_labelOffsets[i], m_labelOffsets[i + 1]) (one list, not
  // one small allocation per document: a cross-validation keeps many fits).
  std::vector<size_t> m_labelOffsets;
  std::vector<int32_t> m_labels;
  size_t FittedCount() const { return m_labelOffsets.empty() ? 0 : m_labelOffsets.size() - 1; }
  // The centroids by term, kept only when some centroid weight may be
  // used: the entries of term t are [m_centroidOffsets[t], m_centroidOffsets[t + 1]).
  struct SCentroidEntry {
    int32_t category = 0;
    float weight = 0.0f;
  };
  std::vector<size_t> m_centroidOffsets;
  std::vector<SCentroidEntry> m_centroids;
  // Per category, what its centroid cosines are multiplied by when the
  // scales are on (see SSoundOptions::knnCentroidScale); empty when they
  // are off or there are no centroids.
  std::vector<float> m_centroidScales;
  // Cross-validation: per fold, the fitted fold (labels and centroids) and the
  // nearest of each held-out document, for the current choice of words.
  // The centroid cosines of each held-out document too (one row of
  // categories each), the same for every centroid weight, when the fold
  // has centroids and they take little memory.
  struct SFoldSearch {
    std::unique_ptr<CSoundKnnScorer> fitted;
    std::vector<Neighbours> lists;
    std::vector<float> cosines;
  };
  std::map<std::tuple<int32_t, SSoundOptions::Toggle, size_t>, SFoldSearch> m_folds;  // by (words, weights, fold)
  std::map<size_t, std::shared_ptr<const std::vector<double>>> m_foldChiSquare;  // by fold
  std::mutex m_foldMutex;  // guards m_folds and m_foldChiSquare while folds are scored at once
  // The chi-square of the words of the documents Fit is given, when known beforehand.
  const std::vector<double>* m_chiSquare = nullptr;
};

// Neighbour lists shared by classifiers that differ only in k (a sweep over
// k): the first search of a set of documents against a fitted set keeps each
// document's `largestK` nearest, and every later scoring of the same
// documents against the same fit (the same documents, positions and options
// but k) takes its k nearest from the front of those lists. The nearest are
// ordered by similarity, then by position, a strict order: the first k of
// the largest-k list are exactly the k a search for k keeps, and the votes
// are summed in the same order, so the scores are those of a search of its
// own. Valid while the documents scored stay where they are (one corpus
// read for all the classifiers).
class CSoundKnnNeighbourLists {
 public:
  explicit CSoundKnnNeighbourLists(size_t largestK) : m_largestK(largestK) {}
  size_t LargestK() const { return m_largestK; }

  struct SEntry {
    SSoundOptions options;  // k left at 0
    const void* fittedDocuments;
    std::vector<size_t> fitted;
    const void* scoredDocuments;
    std::vector<size_t> scored;
    std::vector<std::vector<std::pair<float, int32_t>>> lists;  // per scored position
  };
  const SEntry* Find(const SEntry& key) const;
  void Add(SEntry entry) { m_entries.push_back(std::move(entry)); }
  const SEntry& Last() const { return m_entries.back(); }

 private:
  size_t m_largestK;
  std::vector<SEntry> m_entries;
};

// The sound k-NN classifier, ready for the engine's passes; `lists` shares
// neighbour searches with classifiers that differ from it only in k.
std::unique_ptr<CSoundClassifier> MakeSoundKnn(const SSoundOptions& options,
                                               std::shared_ptr<CSoundKnnNeighbourLists> lists = nullptr);
