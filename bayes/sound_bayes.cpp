#include "bayes/sound_bayes.h"

#include <algorithm>
#include <cmath>

void CSoundBayesScorer::Transform(const STermDocument& document, std::vector<std::pair<int32_t, float>>& out) const {
  out.clear();
  double length = 0.0;
  for (const auto& [term, count] : document.terms) {
    const auto t = static_cast<size_t>(term);
    if (t >= m_terms || m_idf[t] == 0.0f) continue;
    double weight = count;
    if (m_options.bayesTfIdf) weight = std::log1p(weight) * m_idf[t];
    if (weight == 0.0) continue;
    out.emplace_back(term, static_cast<float>(weight));
    length += weight * weight;
  }
  if (m_options.bayesTfIdf && length > 0.0) {
    const double scale = 1.0 / std::sqrt(length);
    for (auto& entry : out) entry.second = static_cast<float>(entry.second * scale);
  }
}

void CSoundBayesScorer::Fit(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                            size_t terms, size_t categories) {
  m_terms = terms;
  m_categories = categories;
  // Document frequencies give the idf; a term no fitted document holds
  // gets 0 and is ignored when scoring.
  std::vector<int32_t> df(terms, 0);
  for (const size_t p : positions) {
    for (const auto& [term, count] : documents[p].terms) ++df[static_cast<size_t>(term)];
  }
  m_idf.assign(terms, 0.0f);
  const auto n = static_cast<double>(positions.size());
  for (size_t t = 0; t < terms; ++t) {
    if (df[t] == 0) continue;
    // Without the transform every known term weighs its count.
    m_idf[t] = m_options.bayesTfIdf ? static_cast<float>(std::log(n / df[t])) : 1.0f;
    if (m_idf[t] == 0.0f) m_idf[t] = 1e-6f;  // in every document: known, but (almost) no weight
  }

  // Summed transformed weights per category, and over all documents.
  std::vector<double> inCategory(terms * categories, 0.0);
  std::vector<double> all(terms, 0.0);
  std::vector<double> documentsIn(categories, 0.0);
  std::vector<std::pair<int32_t, float>> weights;
  for (const size_t p : positions) {
    Transform(documents[p], weights);
    for (const auto& [term, weight] : weights) all[static_cast<size_t>(term)] += weight;
    for (const int32_t c : documents[p].categories) {
      if (c < 0) continue;
      documentsIn[static_cast<size_t>(c)] += 1.0;
      for (const auto& [term, weight] : weights) {
        inCategory[static_cast<size_t>(term) * categories + static_cast<size_t>(c)] += weight;
      }
    }
  }

  const double alpha = m_options.alpha;
  const double vocabulary = static_cast<double>(terms);
  const auto model = m_options.bayesModel;
  m_weights.assign(terms * categories, 0.0f);
  m_bias.assign(categories, 0.0f);
  const auto fitted = static_cast<double>(positions.size());
  double assignments = 0.0;
  for (const double count : documentsIn) assignments += count;
  double allTotal = 0.0;
  for (const double weight : all) allTotal += weight;
  // Most (term, category) sums are 0: their logarithms are shared.
  const double logAlpha = std::log(alpha);
  std::vector<double> logAllPlusAlpha(terms);
  for (size_t t = 0; t < terms; ++t) logAllPlusAlpha[t] = std::log(all[t] + alpha);
  std::vector<double> logs(terms);
  for (size_t c = 0; c < categories; ++c) {
    double ownTotal = 0.0;
    for (size_t t = 0; t < terms; ++t) ownTotal += inCategory[t * categories + c];
    // The documents of other categories (a document of several categories
    // counts once; clamped against rounding).
    const double otherTotal = std::max(0.0, allTotal - ownTotal);
    const double logOwnDenominator = std::log(ownTotal + alpha * vocabulary);
    const double logOtherDenominator = std::log(otherTotal + alpha * vocabulary);
    double absoluteSum = 0.0;
    for (size_t t = 0; t < terms; ++t) {
      const double own = inCategory[t * categories + c];
      const double logOwn = (own == 0.0 ? logAlpha : std::log(own + alpha)) - logOwnDenominator;
      const double logOther =
          (own == 0.0 ? logAllPlusAlpha[t] : std::log(std::max(0.0, all[t] - own) + alpha)) - logOtherDenominator;
      switch (model) {
        case SSoundOptions::BayesModel::Multinomial:
          logs[t] = logOwn;
          break;
        case SSoundOptions::BayesModel::Complement:
          // A word common outside the category speaks against it.
          logs[t] = -logOther;
          absoluteSum += std::fabs(logOther);
          break;
        case SSoundOptions::BayesModel::OneVsRest:
          logs[t] = logOwn - logOther;
          break;
      }
    }
    const double scale = model == SSoundOptions::BayesModel::Complement && absoluteSum > 0.0 ? 1.0 / absoluteSum : 1.0;
    for (size_t t = 0; t < terms; ++t) m_weights[t * categories + c] = static_cast<float>(logs[t] * scale);
    switch (model) {
      case SSoundOptions::BayesModel::Multinomial:
        // The log prior; a category no fitted document carries gets half a document.
        m_bias[c] = static_cast<float>(std::log(std::max(documentsIn[c], 0.5) / std::max(assignments, 1.0)));
        break;
      case SSoundOptions::BayesModel::Complement:
        break;  // no prior: the weights alone decide
      case SSoundOptions::BayesModel::OneVsRest:
        // The prior odds of the category against the rest.
        m_bias[c] = static_cast<float>(std::log((documentsIn[c] + 0.5) / (fitted - documentsIn[c] + 0.5)));
        break;
    }
  }
}

void CSoundBayesScorer::Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                              SScoreTable& out) const {
  const size_t categories = m_categories;
  const bool posterior = m_options.bayesModel == SSoundOptions::BayesModel::Multinomial;
  ParallelRanges(positions.size(), true, [&](size_t first, size_t last) {
    std::vector<std::pair<int32_t, float>> weights;
    std::vector<double> sums(categories);
    for (size_t i = first; i < last; ++i) {
      Transform(documents[positions[i]], weights);
      for (size_t c = 0; c < categories; ++c) sums[c] = m_bias[c];
      for (const auto& [term, weight] : weights) {
        const float* row = m_weights.data() + static_cast<size_t>(term) * categories;
        for (size_t c = 0; c < categories; ++c) sums[c] += static_cast<double>(weight) * row[c];
      }
      float* target = out.Row(i);
      if (posterior && categories > 0) {
        // Posterior probabilities, computed from the log scores without overflow.
        const double top = *std::max_element(sums.begin(), sums.end());
        double total = 0.0;
        for (auto& s : sums) total += (s = std::exp(s - top));
        for (size_t c = 0; c < categories; ++c) target[c] = static_cast<float>(sums[c] / total);
      } else {
        for (size_t c = 0; c < categories; ++c) target[c] = static_cast<float>(sums[c]);
      }
    }
  });
}

std::unique_ptr<CSoundClassifier> MakeSoundBayes(const SSoundOptions& options) {
  // "Naivni Bayesov klasifikator (ispravna varijanta)"
  return std::make_unique<CSoundClassifier>(std::make_unique<CSoundBayesScorer>(options), options,
                                            options.bayesMinOccurrences,
                                            "Naivni Bayesov klasifikator (ispravna varijanta)",
                                            std::string("naive Bayes (sound, ") + BayesModelName(options.bayesModel) + ")");
}
