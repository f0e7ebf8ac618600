#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "settings/sound_options.h"
#include "sound/sound_classifier.h"

// What a naive Bayes fit counts before it smooths: the same for every model
// and smoothing, so the folds of a cross-validation count once for all of
// them. Transformed weights (raw counts, or ln(1 + tf) times idf scaled to
// unit length) of the fitted documents, summed over all of them and per
// category; words occurring fewer than the minimum times there are ignored.
struct SBayesCounts {
  bool tfIdf = false;
  std::vector<float> idf;  // per term: 0 ignores it, 1 without the transform
  size_t kept = 0;         // terms not ignored: the vocabulary of the smoothing
  std::vector<double> all;  // per term
  double allTotal = 0.0;
  double fitted = 0.0;                  // documents
  std::vector<double> members;          // documents per category
  // Category c's terms, ascending, and their summed weights in it:
  // [offsets[c], offsets[c + 1]) of ownTerms and ownWeights (two lists: 12
  // bytes an entry, not a pair's 16; the folds keep several such counts).
  std::vector<size_t> offsets;
  std::vector<int32_t> ownTerms;
  std::vector<double> ownWeights;
  std::vector<double> ownTotal;         // per category
};

// Naive Bayes in log space with Lidstone smoothing (alpha). The complement
// model (Rennie et al., 2003) learns each category from the documents of
// every other category and normalises each category's log weights by their
// absolute sum; the multinomial model learns it from its own documents and
// adds the log prior, and gives posterior probabilities. With the tf-idf
// transform a document's counts become ln(1 + tf) times ln(N / df) of the
// fitted documents, scaled to unit length. A document with several
// categories is learned once for each. Standardised, a document's scores are
// its log scores minus their mean over the categories, over their standard
// deviation.
class CSoundBayesScorer final : public ISoundScorer {
 public:
  explicit CSoundBayesScorer(const SSoundOptions& options) : m_options(options) {}

  void Fit(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions, size_t terms,
           size_t categories) override;
  void Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
             SScoreTable& out) const override;
  std::unique_ptr<ISoundScorer> With(const SSoundOptions& options) const override {
    return std::make_unique<CSoundBayesScorer>(options);
  }
  // Model and transform together, smoothing, minimum of occurrences, and
  // for multi-label decisions standardised or raw scores.
  std::vector<std::vector<SettingValue>> Axes(const SSoundOptions& options, size_t terms) const override;
  void ScoreFold(const SSoundOptions& candidate, size_t fold, const std::vector<STermDocument>& documents,
                 const std::vector<size_t>& training, const std::vector<size_t>& heldOut, size_t terms,
                 size_t categories, SScoreTable& out) override;
  // Keeps the fold counts and held-out weights of these candidates'
  // transforms and minimums (and the counts of minimum 1 that raw counts
  // of a higher one are made from).
  void KeepFoldsFor(const std::vector<SSoundOptions>& candidates) override;
  void EndFolds() override {
    m_foldCounts.clear();
    m_foldWeights.clear();
  }
  std::string Describe(const SSoundOptions& options) const override;
  std::string DescribeForReports(const SSoundOptions& options) const override;
  const SSoundOptions& Options() const override { return m_options; }

  // The factor a unit of (transformed) count of a term adds to a
  // category's score, and each category's constant: for tests.
  double Weight(size_t term, size_t category) const;
  float Bias(size_t category) const { return m_bias[category]; }
  // A document's (term, weight) pairs as scoring weighs them (transformed
  // when tf-idf is on): its score for a category is Bias plus the sum of
  // weight times Weight.
  std::vector<std::pair<int32_t, float>> Weights(const STermDocument& document) const {
    std::vector<std::pair<int32_t, float>> out;
    Transform(document, out);
    return out;
  }
  // Whether the scores are posterior probabilities (exp of the log score,
  // normalised) rather than the log scores themselves.
  bool GivesPosteriors() const {
    return m_options.bayesModel == SSoundOptions::BayesModel::Multinomial &&
           m_options.bayesStandardise != SSoundOptions::Toggle::On;
  }
  // What a difference of a document's log scores is multiplied by in the
  // difference of its scores: with standardised scores, one over the
  // standard deviation of its log scores; else 1.
  double ScoreFactor(const STermDocument& document) const;
  // Scores every exception one by one, without the full rows of the
  // frequent terms (the plain way, for tests; set before fitting).
  void UseDenseRows(bool use) { m_denseRows = use; }

 private:
  // The counts of fold `fold` for `options`' transform and minimum, counted
  // on its first use and kept until EndFolds.
  const SBayesCounts& FoldCounts(const SSoundOptions& options, size_t fold, const std::vector<STermDocument>& documents,
                                 const std::vector<size_t>& training, size_t terms, size_t categories);
  // Smooths `counts` into the weights of this scorer's model and alpha.
  void Weigh(const SBayesCounts& counts, size_t terms, size_t categories);
  // A document's transformed weights: (term, weight) of its known terms.
  void Transform(const STermDocument& document, std::vector<std::pair<int32_t, float>>& out) const;
  // A document's log score for every category (`weights` its transformed weights).
  void LogScores(const STermDocument& document, std::vector<std::pair<int32_t, float>>& weights,
                 std::vector<double>& sums) const;
  // The same from weights already transformed (`count` of them).
  void LogScoresOf(const std::pair<int32_t, float>* weights, size_t count, std::vector<double>& sums) const;
  // Row i of `out` from the log scores `logScores(i, sums)` gives, standardised
  // or as posteriors as the options say.
  void ScoreRows(size_t rows, const std::function<void(size_t, std::vector<double>&)>& logScores,
                 SScoreTable& out) const;
  // The transformed weights of a fold's held-out documents under the
  // counts of `options` (kept beside them until EndFolds).
  struct SHeldOutWeights {
    std::vector<std::pair<int32_t, float>> weights;  // document after document
    std::vector<size_t> offsets;                     // document i: [offsets[i], offsets[i + 1])
  };
  const SHeldOutWeights& FoldWeights(const SSoundOptions& options, size_t fold, const SBayesCounts& counts,
                                     const std::vector<STermDocument>& documents, const std::vector<size_t>& heldOut);

  SSoundOptions m_options;
  size_t m_terms = 0;
  size_t m_categories = 0;
  bool m_tfIdf = false;
  std::vector<float> m_idf;  // per term; 0 for a term ignored
  // Most words never occur in most categories, and every such weight has
  // the form m_base[c] + m_slope[c] * m_termBase[t]; the weights of the
  // (term, category) pairs seen in training differ from it by an exception.
  std::vector<double> m_base;      // per category
  std::vector<double> m_slope;     // per category
  std::vector<double> m_termBase;  // per term
  std::vector<size_t> m_exceptionOffsets;  // term t: [offsets[t], offsets[t + 1])
  struct SException {  // trivial, so that sizing the list clears it at once (every entry is set after)
    int32_t category;
    float weight;  // minus the form
  };
  std::vector<SException> m_exceptions;
  std::vector<float> m_bias;  // per category
  // A term seen in at least a third of the categories has its exceptions in a
  // full row as well (row m_denseRow[t], -1 for none; every category
  // without one holds -0.0f, which leaves a sum exactly as it was), so that
  // scoring adds them in one pass over the categories.
  std::vector<int32_t> m_denseRow;  // per term
  std::vector<float> m_dense;       // rows of m_categories
  bool m_denseRows = true;
  // Cross-validation: the counts of each fold, and its held-out documents
  // transformed, for each transform (with or without the idf) and minimum
  // tried: what every model and smoothing of a candidate shares.
  using FoldKey = std::tuple<SSoundOptions::Toggle, bool, int32_t, size_t>;
  static FoldKey KeyOf(const SSoundOptions& options, size_t fold);
  std::map<FoldKey, SBayesCounts> m_foldCounts;
  std::map<FoldKey, SHeldOutWeights> m_foldWeights;
  std::mutex m_foldMutex;  // guards both maps while folds are scored at once
};

// Counts the documents at `positions` for `options`' transform and minimum of occurrences.
SBayesCounts CountForBayes(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                           size_t terms, size_t categories, const SSoundOptions& options);

// Counts of raw counts (no tf-idf) with a higher minimum of occurrences:
// those of `counts`, made with a lower one, without the rarer words.
SBayesCounts WithoutRareTerms(const SBayesCounts& counts, int32_t minOccurrences);

// The sound naive Bayes classifier, ready for the engine's passes.
std::unique_ptr<CSoundClassifier> MakeSoundBayes(const SSoundOptions& options);
