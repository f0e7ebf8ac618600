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

  // Summed transformed weights over all documents, and per category only
  // for the words that occur in it (one category at a time).
  std::vector<std::vector<size_t>> members(categories);
  std::vector<std::vector<std::pair<int32_t, float>>> transformed(positions.size());
  std::vector<double> all(terms, 0.0);
  for (size_t i = 0; i < positions.size(); ++i) {
    Transform(documents[positions[i]], transformed[i]);
    for (const auto& [term, weight] : transformed[i]) all[static_cast<size_t>(term)] += weight;
    for (const int32_t c : documents[positions[i]].categories) {
      if (c >= 0) members[static_cast<size_t>(c)].push_back(i);
    }
  }
  double allTotal = 0.0;
  for (const double weight : all) allTotal += weight;

  const double alpha = m_options.alpha;
  const double vocabulary = static_cast<double>(terms);
  const auto model = m_options.bayesModel;
  const auto fitted = static_cast<double>(positions.size());
  double assignments = 0.0;
  for (const auto& list : members) assignments += static_cast<double>(list.size());
  const double logAlpha = std::log(alpha);
  m_termBase.assign(terms, 0.0);
  double termBaseSum = 0.0;
  for (size_t t = 0; t < terms; ++t) {
    m_termBase[t] = std::log(all[t] + alpha);  // ln(count outside a category it never occurs in + alpha)
    termBaseSum += m_termBase[t];
  }
  m_base.assign(categories, 0.0);
  m_slope.assign(categories, 0.0);
  m_bias.assign(categories, 0.0f);

  std::vector<double> own(terms, 0.0);
  std::vector<int32_t> touched;
  std::vector<std::vector<std::pair<int32_t, float>>> byCategory(categories);  // (term, exception)
  std::vector<size_t> perTerm(terms + 1, 0);
  for (size_t c = 0; c < categories; ++c) {
    double ownTotal = 0.0;
    for (const size_t i : members[c]) {
      for (const auto& [term, weight] : transformed[i]) {
        if (own[static_cast<size_t>(term)] == 0.0) touched.push_back(term);
        own[static_cast<size_t>(term)] += weight;
        ownTotal += weight;
      }
    }
    std::sort(touched.begin(), touched.end());
    // The documents of other categories (a document of several categories
    // counts once; clamped against rounding).
    const double otherTotal = std::max(0.0, allTotal - ownTotal);
    const double logOwnDenominator = std::log(ownTotal + alpha * vocabulary);
    const double logOtherDenominator = std::log(otherTotal + alpha * vocabulary);
    // ln P(t | c) and ln P(t | not c) of a pair seen in the category.
    const auto logOwn = [&](size_t t) { return std::log(own[t] + alpha) - logOwnDenominator; };
    const auto logOther = [&](size_t t) { return std::log(std::max(0.0, all[t] - own[t]) + alpha) - logOtherDenominator; };
    // For an unseen pair: ln P(t | c) = logAlpha - logOwnDenominator and
    // ln P(t | not c) = termBase[t] - logOtherDenominator.
    double scale = 1.0;
    switch (model) {
      case SSoundOptions::BayesModel::Multinomial:
        m_base[c] = logAlpha - logOwnDenominator;
        // The log prior; a category no fitted document carries gets half a document.
        m_bias[c] = static_cast<float>(std::log(std::max(static_cast<double>(members[c].size()), 0.5) /
                                                std::max(assignments, 1.0)));
        break;
      case SSoundOptions::BayesModel::Complement: {
        // Weight normalisation: the sum of |ln P(t | not c)| over every word
        // (all of them are below 0: no count exceeds its denominator).
        double absoluteSum = vocabulary * logOtherDenominator - termBaseSum;
        for (const int32_t term : touched) {
          const auto t = static_cast<size_t>(term);
          absoluteSum += std::fabs(logOther(t)) - (logOtherDenominator - m_termBase[t]);
        }
        scale = absoluteSum > 0.0 ? 1.0 / absoluteSum : 0.0;
        // A word common outside the category speaks against it; no prior.
        m_base[c] = scale * logOtherDenominator;
        m_slope[c] = -scale;
        break;
      }
      case SSoundOptions::BayesModel::OneVsRest:
        // The log odds of the word under the category against the rest,
        // and the prior odds.
        m_base[c] = logAlpha - logOwnDenominator + logOtherDenominator;
        m_slope[c] = -1.0;
        m_bias[c] = static_cast<float>(std::log((static_cast<double>(members[c].size()) + 0.5) /
                                                (fitted - static_cast<double>(members[c].size()) + 0.5)));
        break;
    }
    for (const int32_t term : touched) {
      const auto t = static_cast<size_t>(term);
      double weight = 0.0;
      switch (model) {
        case SSoundOptions::BayesModel::Multinomial:
          weight = logOwn(t);
          break;
        case SSoundOptions::BayesModel::Complement:
          weight = -scale * logOther(t);
          break;
        case SSoundOptions::BayesModel::OneVsRest:
          weight = logOwn(t) - logOther(t);
          break;
      }
      byCategory[c].emplace_back(term, static_cast<float>(weight - (m_base[c] + m_slope[c] * m_termBase[t])));
      ++perTerm[t + 1];
      own[t] = 0.0;
    }
    touched.clear();
  }
  // The exceptions by term, categories in order.
  for (size_t t = 0; t < terms; ++t) perTerm[t + 1] += perTerm[t];
  m_exceptionOffsets = perTerm;
  m_exceptions.assign(perTerm[terms], {0, 0.0f});
  for (size_t c = 0; c < categories; ++c) {
    for (const auto& [term, exception] : byCategory[c]) {
      m_exceptions[perTerm[static_cast<size_t>(term)]++] = {static_cast<int32_t>(c), exception};
    }
  }
}

double CSoundBayesScorer::Weight(size_t term, size_t category) const {
  double weight = m_base[category] + m_slope[category] * m_termBase[term];
  for (size_t i = m_exceptionOffsets[term]; i < m_exceptionOffsets[term + 1]; ++i) {
    if (static_cast<size_t>(m_exceptions[i].first) == category) weight += m_exceptions[i].second;
  }
  return weight;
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
      double mass = 0.0, termBase = 0.0;
      for (const auto& [term, weight] : weights) {
        mass += weight;
        termBase += weight * m_termBase[static_cast<size_t>(term)];
      }
      for (size_t c = 0; c < categories; ++c) sums[c] = m_bias[c] + m_base[c] * mass + m_slope[c] * termBase;
      for (const auto& [term, weight] : weights) {
        const size_t end = m_exceptionOffsets[static_cast<size_t>(term) + 1];
        for (size_t e = m_exceptionOffsets[static_cast<size_t>(term)]; e < end; ++e) {
          sums[static_cast<size_t>(m_exceptions[e].first)] += static_cast<double>(weight) * m_exceptions[e].second;
        }
      }
      float* target = out.Row(i);
      if (posterior && categories > 0) {
        // Posterior probabilities, computed from the log scores without overflow.
        const double top = *std::max_element(sums.begin(), sums.end());
        double total = 0.0;
        for (auto& sum : sums) total += (sum = std::exp(sum - top));
        for (size_t c = 0; c < categories; ++c) target[c] = static_cast<float>(sums[c] / total);
      } else {
        for (size_t c = 0; c < categories; ++c) target[c] = static_cast<float>(sums[c]);
      }
    }
  });
}

std::unique_ptr<CSoundClassifier> MakeSoundBayes(const SSoundOptions& options) {
  // "Naivni Bayesov klasifikator (poboljšana inačica)",
  // "naivni Bayes (poboljšana inačica, <model>)"
  return std::make_unique<CSoundClassifier>(std::make_unique<CSoundBayesScorer>(options), options,
                                            options.bayesMinOccurrences,
                                            "Naivni Bayesov klasifikator (pobolj\x9A" "ana ina\xE8ica)",
                                            std::string("naivni Bayes (pobolj\x9A" "ana ina\xE8ica, ") +
                                                BayesModelTitle(options.bayesModel) + ")");
}
