// The sound naive Bayes' part in the choice of settings: the axes its
// search moves along and the held-out scores of a candidate on a fold, with
// the fold's counts and transformed documents kept for the candidates after it.
#include <algorithm>
#include <cmath>

#include "bayes/sound_bayes.h"
#include "bayes/sound_bayes_settings.h"

std::vector<std::vector<ISoundScorer::SettingValue>> CSoundBayesScorer::Axes(const SSoundOptions& options,
                                                                            size_t /*terms*/) const {
  // The search starts from one-vs-rest log odds over counts, alpha 0.1,
  // minimum 3 (the best on the folds of Reuters and Medline). With the
  // smoothing left to choose, a move to another model tries it at its usual
  // smoothing (UsualAlpha).
  std::vector<std::vector<SettingValue>> axes;
  const bool models = options.bayesModel == SSoundOptions::BayesModel::Auto;
  const bool transforms = options.bayesTfIdf == SSoundOptions::Toggle::Auto;
  const bool idfs = options.bayesIdf == SSoundOptions::Toggle::Auto && options.bayesTfIdf != SSoundOptions::Toggle::Off;
  if (models || transforms) {
    std::vector<SettingValue> axis;
    const bool alphas = options.alpha == SSoundOptions::kAutoAlpha;
    for (const auto model : SSoundGrid::kBayesModels) {
      if (!models && model != SSoundOptions::BayesModel::OneVsRest) continue;
      for (const auto tfIdf : SSoundGrid::kTfIdf) {
        if (!transforms && tfIdf != SSoundOptions::Toggle::Off) continue;
        axis.push_back([=](SSoundOptions& o) {
          // Another model enters at its own usual smoothing (a model is
          // weak at another's best alpha, and the search would never see
          // it at its own); the current model keeps the current alpha.
          if (models && alphas && o.bayesModel != model && o.bayesModel != SSoundOptions::BayesModel::Auto) {
            o.alpha = UsualAlpha(model);
          }
          if (models) o.bayesModel = model;
          if (transforms) o.bayesTfIdf = tfIdf;
          // Without the transform the idf means nothing: one setting, not two.
          if (idfs && tfIdf == SSoundOptions::Toggle::Off) o.bayesIdf = SSoundOptions::Toggle::On;
        });
      }
    }
    axes.push_back(std::move(axis));
  }
  if (idfs) {
    // Tried only where the transform is on; elsewhere both are the current setting.
    std::vector<SettingValue> axis;
    for (const auto idf : SSoundGrid::kIdf) {
      axis.push_back([=](SSoundOptions& o) {
        o.bayesIdf = o.bayesTfIdf == SSoundOptions::Toggle::On ? idf : SSoundOptions::Toggle::On;
      });
    }
    axes.push_back(std::move(axis));
  }
  if (options.alpha == SSoundOptions::kAutoAlpha) {
    std::vector<SettingValue> axis{[](SSoundOptions& o) { o.alpha = 0.1; }};
    for (const double alpha : SSoundGrid::kAlphas) {
      if (alpha != 0.1) axis.push_back([=](SSoundOptions& o) { o.alpha = alpha; });
    }
    axes.push_back(std::move(axis));
  }
  if (options.bayesMinOccurrences == SSoundOptions::kAutoNumber) {
    std::vector<SettingValue> axis{[](SSoundOptions& o) { o.bayesMinOccurrences = 3; }};
    for (const int32_t minimum : SSoundGrid::kBayesMinOccurrences) {
      if (minimum != 3) axis.push_back([=](SSoundOptions& o) { o.bayesMinOccurrences = minimum; });
    }
    axes.push_back(std::move(axis));
  }
  // Standardised scores only change decisions made by thresholds.
  if (options.bayesStandardise == SSoundOptions::Toggle::Auto && options.decision == SSoundOptions::Decision::Multi) {
    std::vector<SettingValue> axis;
    for (const auto standardise : SSoundGrid::kStandardise) {
      axis.push_back([=](SSoundOptions& o) { o.bayesStandardise = standardise; });
    }
    axes.push_back(std::move(axis));
  }
  return axes;
}

CSoundBayesScorer::FoldKey CSoundBayesScorer::KeyOf(const SSoundOptions& options, size_t fold) {
  return {options.bayesTfIdf, IdfOn(options), options.bayesMinOccurrences, fold};
}

void CSoundBayesScorer::KeepFoldsFor(const std::vector<SSoundOptions>& candidates) {
  // Keys without their fold.
  const auto kind = [](const FoldKey& key) { return std::tuple{std::get<0>(key), std::get<1>(key), std::get<2>(key)}; };
  std::vector<decltype(kind(FoldKey()))> counted, weighed;
  for (const auto& candidate : candidates) {
    const auto own = kind(KeyOf(candidate, 0));
    counted.push_back(own);
    weighed.push_back(own);
    if (!TfIdfOn(candidate) && candidate.bayesMinOccurrences > 1) {
      SSoundOptions every = candidate;
      every.bayesMinOccurrences = 1;
      counted.push_back(kind(KeyOf(every, 0)));
    }
  }
  const auto unneeded = [&](const auto& kinds) {
    return [&](const auto& entry) { return std::find(kinds.begin(), kinds.end(), kind(entry.first)) == kinds.end(); };
  };
  const std::lock_guard lock(m_foldMutex);
  std::erase_if(m_foldCounts, unneeded(counted));
  std::erase_if(m_foldWeights, unneeded(weighed));
}

const SBayesCounts& CSoundBayesScorer::FoldCounts(const SSoundOptions& options, size_t fold,
                                                  const std::vector<STermDocument>& documents,
                                                  const std::vector<size_t>& training, size_t terms, size_t categories) {
  const auto key = KeyOf(options, fold);
  std::unique_lock lock(m_foldMutex);  // other folds and candidates run at the same time
  const auto found = m_foldCounts.find(key);
  if (found != m_foldCounts.end()) return found->second;  // map entries stay where they are
  lock.unlock();
  SBayesCounts counts;
  if (!TfIdfOn(options) && options.bayesMinOccurrences > 1) {
    // Raw counts for a higher minimum are those for minimum 1 without the rarer words.
    SSoundOptions every = options;
    every.bayesMinOccurrences = 1;
    counts = WithoutRareTerms(FoldCounts(every, fold, documents, training, terms, categories),
                              options.bayesMinOccurrences);
  } else {
    counts = CountForBayes(documents, training, terms, categories, options);
  }
  lock.lock();
  // Two candidates needing the same counts at once may both count: the first one's stay.
  return m_foldCounts.emplace(key, std::move(counts)).first->second;
}

void CSoundBayesScorer::ScoreFold(const SSoundOptions& candidate, size_t fold,
                                  const std::vector<STermDocument>& documents, const std::vector<size_t>& training,
                                  const std::vector<size_t>& heldOut, size_t terms, size_t categories,
                                  SScoreTable& out) {
  const SBayesCounts& counts = FoldCounts(candidate, fold, documents, training, terms, categories);
  const SHeldOutWeights& heldOutWeights = FoldWeights(candidate, fold, counts, documents, heldOut);
  CSoundBayesScorer scorer(candidate);
  scorer.m_denseRows = m_denseRows;
  scorer.Weigh(counts, terms, categories);
  // The held-out documents transformed once for every candidate with these counts.
  scorer.ScoreRows(
      heldOut.size(),
      [&](size_t i, std::vector<double>& sums) {
        const size_t from = heldOutWeights.offsets[i];
        scorer.LogScoresOf(heldOutWeights.weights.data() + from, heldOutWeights.offsets[i + 1] - from, sums);
      },
      out);
}

const CSoundBayesScorer::SHeldOutWeights& CSoundBayesScorer::FoldWeights(const SSoundOptions& options, size_t fold,
                                                                         const SBayesCounts& counts,
                                                                         const std::vector<STermDocument>& documents,
                                                                         const std::vector<size_t>& heldOut) {
  const auto key = KeyOf(options, fold);
  std::unique_lock lock(m_foldMutex);
  const auto found = m_foldWeights.find(key);
  if (found != m_foldWeights.end()) return found->second;
  lock.unlock();
  SHeldOutWeights made;
  made.offsets.reserve(heldOut.size() + 1);
  made.offsets.push_back(0);
  size_t most = 0;  // every term of every document: never copied as it grows
  for (const size_t p : heldOut) most += documents[p].terms.size();
  made.weights.reserve(most);
  std::vector<std::pair<int32_t, float>> weights;
  for (const size_t p : heldOut) {
    TransformDocument(documents[p], counts.idf, counts.tfIdf, weights);
    made.weights.insert(made.weights.end(), weights.begin(), weights.end());
    made.offsets.push_back(made.weights.size());
  }
  lock.lock();
  return m_foldWeights.emplace(key, std::move(made)).first->second;
}
