#include "bayes/sound_bayes.h"

#include <algorithm>
#include <cmath>

#include "bayes/score_kernels.h"
#include "bayes/sound_bayes_settings.h"
#include "sound/count_logs.h"

namespace {

// The weights as the summary and the reports name them.
const char* TransformName(const SSoundOptions& options) {
  if (!TfIdfOn(options)) return ", broj pojavljivanja";
  return IdfOn(options) ? ", tf-idf" : ", ln(1 + tf) bez idf";
}

// The mean of a document's log scores over the categories and the factor
// that makes their standard deviation 1 (1 when they are all equal).
std::pair<double, double> Standardisation(const std::vector<double>& sums) {
  if (sums.empty()) return {0.0, 1.0};
  const auto n = static_cast<double>(sums.size());
  double mean = 0.0;
  for (const double sum : sums) mean += sum;
  mean /= n;
  double squares = 0.0;
  for (const double sum : sums) squares += (sum - mean) * (sum - mean);
  const double deviation = std::sqrt(squares / n);
  return {mean, deviation > 0.0 && std::isfinite(deviation) ? 1.0 / deviation : 1.0};
}

}  // namespace

// A document's transformed weights under `idf`: (term, weight) of its terms not ignored.
void TransformDocument(const STermDocument& document, const std::vector<float>& idf, bool tfIdf,
                       std::vector<std::pair<int32_t, float>>& out) {
  out.clear();
  double length = 0.0;
  const CCountLogs& logs = CCountLogs::Tables();
  for (const auto& [term, count] : document.terms) {
    const auto t = static_cast<size_t>(term);
    if (t >= idf.size() || idf[t] == 0.0f) continue;
    double weight = count;
    if (tfIdf) weight = logs.LogOnePlus(count) * idf[t];
    if (weight == 0.0) continue;
    out.emplace_back(term, static_cast<float>(weight));
    length += weight * weight;
  }
  if (tfIdf && length > 0.0) {
    const double scale = 1.0 / std::sqrt(length);
    for (auto& entry : out) entry.second = static_cast<float>(entry.second * scale);
  }
}


SBayesCounts CountForBayes(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                           size_t terms, size_t categories, const SSoundOptions& options) {
  SBayesCounts counts;
  counts.tfIdf = TfIdfOn(options);
  // Document frequencies give the idf, occurrences the minimum; a term no
  // fitted document holds, or one too rare, gets 0 and is ignored.
  std::vector<int32_t> df(terms, 0);
  std::vector<int64_t> occurrences(terms, 0);
  for (const size_t p : positions) {
    for (const auto& [term, count] : documents[p].terms) {
      ++df[static_cast<size_t>(term)];
      occurrences[static_cast<size_t>(term)] += count;
    }
  }
  const int64_t minimum = std::max<int32_t>(options.bayesMinOccurrences, 1);
  counts.idf.assign(terms, 0.0f);
  const auto n = static_cast<double>(positions.size());
  for (size_t t = 0; t < terms; ++t) {
    if (df[t] == 0 || occurrences[t] < minimum) continue;
    ++counts.kept;
    // Without the transform every known term weighs its count.
    counts.idf[t] = counts.tfIdf && IdfOn(options) ? static_cast<float>(std::log(n / df[t])) : 1.0f;
    if (counts.idf[t] == 0.0f) counts.idf[t] = 1e-6f;  // in every document: known, but (almost) no weight
  }

  // Summed transformed weights over all documents, and per category only
  // for the words that occur in it (one category at a time). The
  // transformed documents lie one after another, the documents of each
  // category (by position) likewise.
  std::vector<std::pair<int32_t, float>> words, transformed;
  std::vector<size_t> wordOffsets(positions.size() + 1, 0);
  std::vector<size_t> memberOffsets(categories + 1, 0);
  size_t entries = 0;
  for (const size_t p : positions) entries += documents[p].terms.size();
  words.reserve(entries);
  counts.all.assign(terms, 0.0);
  for (size_t i = 0; i < positions.size(); ++i) {
    TransformDocument(documents[positions[i]], counts.idf, counts.tfIdf, transformed);
    for (const auto& [term, weight] : transformed) counts.all[static_cast<size_t>(term)] += weight;
    words.insert(words.end(), transformed.begin(), transformed.end());
    wordOffsets[i + 1] = words.size();
    for (const int32_t c : documents[positions[i]].categories) {
      if (c >= 0) ++memberOffsets[static_cast<size_t>(c) + 1];
    }
  }
  for (size_t c = 0; c < categories; ++c) memberOffsets[c + 1] += memberOffsets[c];
  std::vector<size_t> members(memberOffsets[categories]);
  {
    std::vector<size_t> fill(memberOffsets.begin(), memberOffsets.end() - 1);
    for (size_t i = 0; i < positions.size(); ++i) {
      for (const int32_t c : documents[positions[i]].categories) {
        if (c >= 0) members[fill[static_cast<size_t>(c)]++] = i;
      }
    }
  }
  for (const double weight : counts.all) counts.allTotal += weight;
  counts.fitted = n;
  counts.members.assign(categories, 0.0);
  counts.ownTotal.assign(categories, 0.0);
  counts.offsets.assign(categories + 1, 0);
  std::vector<double> own(terms, 0.0);
  std::vector<int32_t> touched;
  for (size_t c = 0; c < categories; ++c) {
    counts.members[c] = static_cast<double>(memberOffsets[c + 1] - memberOffsets[c]);
    double ownTotal = 0.0;
    for (size_t m = memberOffsets[c]; m < memberOffsets[c + 1]; ++m) {
      for (size_t w = wordOffsets[members[m]]; w < wordOffsets[members[m] + 1]; ++w) {
        const auto [term, weight] = words[w];
        if (own[static_cast<size_t>(term)] == 0.0) touched.push_back(term);
        own[static_cast<size_t>(term)] += weight;
        ownTotal += weight;
      }
    }
    // Terms ascending: every weight is above 0, so a touched term's sum is
    // too; a category touching many terms is read in order rather than sorted.
    const auto take = [&](size_t t) {
      counts.ownTerms.push_back(static_cast<int32_t>(t));
      counts.ownWeights.push_back(own[t]);
      own[t] = 0.0;
    };
    if (touched.size() * 8 > terms) {
      for (size_t t = 0; t < terms; ++t) {
        if (own[t] != 0.0) take(t);
      }
    } else {
      std::sort(touched.begin(), touched.end());
      for (const int32_t term : touched) take(static_cast<size_t>(term));
    }
    touched.clear();
    counts.ownTotal[c] = ownTotal;
    counts.offsets[c + 1] = counts.ownTerms.size();
  }
  return counts;
}

SBayesCounts WithoutRareTerms(const SBayesCounts& counts, int32_t minOccurrences) {
  // Without the transform every weight is a whole count: the sums over
  // the words left are exact in any order, equal to those of counting again.
  SBayesCounts fewer;
  fewer.tfIdf = false;
  const size_t terms = counts.idf.size();
  const auto minimum = static_cast<double>(std::max<int32_t>(minOccurrences, 1));
  fewer.idf.assign(terms, 0.0f);
  fewer.all.assign(terms, 0.0);
  for (size_t t = 0; t < terms; ++t) {
    if (counts.idf[t] == 0.0f || counts.all[t] < minimum) continue;
    fewer.idf[t] = 1.0f;
    fewer.all[t] = counts.all[t];
    ++fewer.kept;
  }
  for (const double weight : fewer.all) fewer.allTotal += weight;
  fewer.fitted = counts.fitted;
  fewer.members = counts.members;
  const size_t categories = counts.members.size();
  fewer.offsets.assign(categories + 1, 0);
  fewer.ownTotal.assign(categories, 0.0);
  size_t left = 0;
  for (const int32_t term : counts.ownTerms) {
    if (fewer.idf[static_cast<size_t>(term)] != 0.0f) ++left;
  }
  fewer.ownTerms.reserve(left);
  fewer.ownWeights.reserve(left);
  for (size_t c = 0; c < categories; ++c) {
    double ownTotal = 0.0;
    for (size_t i = counts.offsets[c]; i < counts.offsets[c + 1]; ++i) {
      const int32_t term = counts.ownTerms[i];
      const double weight = counts.ownWeights[i];
      if (fewer.idf[static_cast<size_t>(term)] == 0.0f) continue;
      fewer.ownTerms.push_back(term);
      fewer.ownWeights.push_back(weight);
      ownTotal += weight;
    }
    fewer.ownTotal[c] = ownTotal;
    fewer.offsets[c + 1] = fewer.ownTerms.size();
  }
  return fewer;
}

void CSoundBayesScorer::Transform(const STermDocument& document, std::vector<std::pair<int32_t, float>>& out) const {
  TransformDocument(document, m_idf, m_tfIdf, out);
}

void CSoundBayesScorer::LogScores(const STermDocument& document, std::vector<std::pair<int32_t, float>>& weights,
                                  std::vector<double>& sums) const {
  Transform(document, weights);
  LogScoresOf(weights.data(), weights.size(), sums);
}

void CSoundBayesScorer::LogScoresOf(const std::pair<int32_t, float>* weights, size_t count,
                                    std::vector<double>& sums) const {
  double mass = 0.0, termBase = 0.0;
  for (size_t i = 0; i < count; ++i) {
    mass += weights[i].second;
    termBase += weights[i].second * m_termBase[static_cast<size_t>(weights[i].first)];
  }
  sums.resize(m_categories);
  for (size_t c = 0; c < m_categories; ++c) sums[c] = m_bias[c] + m_base[c] * mass + m_slope[c] * termBase;
  // Each category's sum takes its exceptions in the order of the terms,
  // from a full row or from the term's list alike.
  double* const to = sums.data();
  for (size_t i = 0; i < count; ++i) {
    const auto t = static_cast<size_t>(weights[i].first);
    const auto weight = static_cast<double>(weights[i].second);
    if (!m_denseRow.empty() && m_denseRow[t] >= 0) {
      AddScaledRow(to, m_dense.data() + static_cast<size_t>(m_denseRow[t]) * m_categories, weight, m_categories);
      continue;
    }
    const size_t end = m_exceptionOffsets[t + 1];
    for (size_t e = m_exceptionOffsets[t]; e < end; ++e) {
      to[static_cast<size_t>(m_exceptions[e].category)] += weight * m_exceptions[e].weight;
    }
  }
}

double CSoundBayesScorer::ScoreFactor(const STermDocument& document) const {
  if (!StandardiseOn(m_options)) return 1.0;
  std::vector<std::pair<int32_t, float>> weights;
  std::vector<double> sums;
  LogScores(document, weights, sums);
  return Standardisation(sums).second;
}

void CSoundBayesScorer::Fit(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                            size_t terms, size_t categories) {
  Weigh(CountForBayes(documents, positions, terms, categories, m_options), terms, categories);
}

void CSoundBayesScorer::Weigh(const SBayesCounts& counts, size_t terms, size_t categories) {
  m_terms = terms;
  m_categories = categories;
  m_tfIdf = counts.tfIdf;
  m_idf = counts.idf;
  const std::vector<double>& all = counts.all;
  const double allTotal = counts.allTotal;

  const double alpha = m_options.alpha > 0.0 ? m_options.alpha : 1.0;
  const double vocabulary = static_cast<double>(std::max<size_t>(counts.kept, 1));
  const auto model = m_options.bayesModel;
  const double fitted = counts.fitted;
  double assignments = 0.0;
  for (const double members : counts.members) assignments += members;
  const double logAlpha = std::log(alpha);
  m_termBase.assign(terms, 0.0);
  double termBaseSum = 0.0;
  const CLogOfCount logOf(alpha, !counts.tfIdf);
  for (size_t t = 0; t < terms; ++t) {
    m_termBase[t] = logOf(all[t]);  // ln(count outside a category it never occurs in + alpha)
    if (m_idf[t] != 0.0f) termBaseSum += m_termBase[t];
  }
  m_base.assign(categories, 0.0);
  m_slope.assign(categories, 0.0);
  m_bias.assign(categories, 0.0f);

  std::vector<size_t> perTerm(terms + 1, 0);
  std::vector<float> exceptions(counts.ownTerms.size());
  std::vector<double> otherLogs;  // the complement model's ln P(t | not c) of a category's pairs
  for (size_t c = 0; c < categories; ++c) {
    const size_t first = counts.offsets[c], last = counts.offsets[c + 1];
    const auto termOf = [&](size_t i) { return static_cast<size_t>(counts.ownTerms[i]); };
    const double ownTotal = counts.ownTotal[c];
    const double members = counts.members[c];
    // The documents of other categories (a document of several categories
    // counts once; clamped against rounding).
    const double otherTotal = std::max(0.0, allTotal - ownTotal);
    const double logOwnDenominator = std::log(ownTotal + alpha * vocabulary);
    const double logOtherDenominator = std::log(otherTotal + alpha * vocabulary);
    // ln P(t | c) and ln P(t | not c) of a pair seen in the category.
    const auto logOwn = [&](double own) { return logOf(own) - logOwnDenominator; };
    const auto logOther = [&](size_t t, double own) { return logOf(std::max(0.0, all[t] - own)) - logOtherDenominator; };
    // For an unseen pair: ln P(t | c) = logAlpha - logOwnDenominator and
    // ln P(t | not c) = termBase[t] - logOtherDenominator.
    double scale = 1.0;
    if (model == SSoundOptions::BayesModel::Complement) {
      otherLogs.clear();
      for (size_t i = first; i < last; ++i) otherLogs.push_back(logOther(termOf(i), counts.ownWeights[i]));
    }
    switch (model) {
      case SSoundOptions::BayesModel::Multinomial:
        m_base[c] = logAlpha - logOwnDenominator;
        // The log prior; a category no fitted document carries gets half a document.
        m_bias[c] = static_cast<float>(std::log(std::max(members, 0.5) / std::max(assignments, 1.0)));
        break;
      case SSoundOptions::BayesModel::Complement: {
        // Weight normalisation: the sum of |ln P(t | not c)| over every word
        // (all of them are below 0: no count exceeds its denominator).
        double absoluteSum = vocabulary * logOtherDenominator - termBaseSum;
        for (size_t i = first; i < last; ++i) {
          absoluteSum += std::fabs(otherLogs[i - first]) - (logOtherDenominator - m_termBase[termOf(i)]);
        }
        scale = absoluteSum > 0.0 ? 1.0 / absoluteSum : 0.0;
        // A word common outside the category speaks against it; no prior.
        m_base[c] = scale * logOtherDenominator;
        m_slope[c] = -scale;
        break;
      }
      case SSoundOptions::BayesModel::OneVsRest:
      case SSoundOptions::BayesModel::Auto:
        // The log odds of the word under the category against the rest,
        // and the prior odds.
        m_base[c] = logAlpha - logOwnDenominator + logOtherDenominator;
        m_slope[c] = -1.0;
        m_bias[c] = static_cast<float>(std::log((members + 0.5) / (fitted - members + 0.5)));
        break;
    }
    for (size_t i = first; i < last; ++i) {
      const size_t t = termOf(i);
      const double own = counts.ownWeights[i];
      double weight = 0.0;
      switch (model) {
        case SSoundOptions::BayesModel::Multinomial:
          weight = logOwn(own);
          break;
        case SSoundOptions::BayesModel::Complement:
          weight = -scale * otherLogs[i - first];
          break;
        case SSoundOptions::BayesModel::OneVsRest:
        case SSoundOptions::BayesModel::Auto:
          weight = logOwn(own) - logOther(t, own);
          break;
      }
      exceptions[i] =
          static_cast<float>(weight - (m_base[c] + m_slope[c] * m_termBase[t]));
      ++perTerm[t + 1];
    }
  }
  // The exceptions by term, categories in order.
  for (size_t t = 0; t < terms; ++t) perTerm[t + 1] += perTerm[t];
  m_exceptionOffsets = perTerm;
  m_exceptions.resize(perTerm[terms]);
  for (size_t c = 0; c < categories; ++c) {
    for (size_t i = counts.offsets[c]; i < counts.offsets[c + 1]; ++i) {
      m_exceptions[perTerm[static_cast<size_t>(counts.ownTerms[i])]++] = {static_cast<int32_t>(c), exceptions[i]};
    }
  }
  // Full rows for the terms seen in at least a third of the categories.
  m_denseRow.clear();
  m_dense.clear();
  if (!m_denseRows || categories < 4) return;
  m_denseRow.assign(terms, -1);
  int32_t rows = 0;
  for (size_t t = 0; t < terms; ++t) {
    const size_t first = m_exceptionOffsets[t], last = m_exceptionOffsets[t + 1];
    if ((last - first) * 3 < categories) continue;
    m_denseRow[t] = rows++;
    m_dense.resize(static_cast<size_t>(rows) * categories, -0.0f);
    float* const row = m_dense.data() + (static_cast<size_t>(rows) - 1) * categories;
    for (size_t e = first; e < last; ++e) row[static_cast<size_t>(m_exceptions[e].category)] = m_exceptions[e].weight;
  }
}

double CSoundBayesScorer::Weight(size_t term, size_t category) const {
  double weight = m_base[category] + m_slope[category] * m_termBase[term];
  for (size_t i = m_exceptionOffsets[term]; i < m_exceptionOffsets[term + 1]; ++i) {
    if (static_cast<size_t>(m_exceptions[i].category) == category) weight += m_exceptions[i].weight;
  }
  return weight;
}

void CSoundBayesScorer::Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                              SScoreTable& out) const {
  ScoreRows(
      positions.size(),
      [&](size_t i, std::vector<double>& sums) {
        thread_local std::vector<std::pair<int32_t, float>> weights;
        LogScores(documents[positions[i]], weights, sums);
      },
      out);
}

void CSoundBayesScorer::ScoreRows(size_t rows, const std::function<void(size_t, std::vector<double>&)>& logScores,
                                  SScoreTable& out) const {
  const size_t categories = m_categories;
  const bool standardise = StandardiseOn(m_options);
  const bool posterior = GivesPosteriors();
  ParallelRanges(rows, true, [&](size_t first, size_t last) {
    std::vector<double> sums(categories);
    std::vector<float> target(categories);
    for (size_t i = first; i < last; ++i) {
      logScores(i, sums);
      if (standardise) {
        const auto [mean, factor] = Standardisation(sums);
        for (size_t c = 0; c < categories; ++c) target[c] = static_cast<float>((sums[c] - mean) * factor);
      } else if (posterior && categories > 0) {
        // Posterior probabilities, computed from the log scores without overflow.
        const double top = *std::max_element(sums.begin(), sums.end());
        double total = 0.0;
        for (auto& sum : sums) total += (sum = std::exp(sum - top));
        for (size_t c = 0; c < categories; ++c) target[c] = static_cast<float>(sums[c] / total);
      } else {
        for (size_t c = 0; c < categories; ++c) target[c] = static_cast<float>(sums[c]);
      }
      out.SetRow(i, target.data());
    }
  });
}

std::string CSoundBayesScorer::Describe(const SSoundOptions& options) const {
  // "model jedan protiv ostalih, alfa 0.1, tf-idf (ili: broj pojavljivanja), riječi s barem 3 pojavljivanja"
  return std::string("model ") + BayesModelTitle(options.bayesModel) + ", alfa " + AlphaName(options.alpha) +
         TransformName(options) + ", rije\xE8i s barem " +
         std::to_string(options.bayesMinOccurrences) + " pojavljivanja" +
         (StandardiseOn(options) ? ", standardizirane ocjene" : "");
}

std::string CSoundBayesScorer::DescribeForReports(const SSoundOptions& options) const {
  // "jedan protiv ostalih, alfa 0.1, broj pojavljivanja, najmanje 3 pojavljivanja"
  return std::string(BayesModelTitle(options.bayesModel)) + ", alfa " + AlphaName(options.alpha) +
         TransformName(options) + ", najmanje " +
         std::to_string(options.bayesMinOccurrences) + " pojavljivanja" +
         (StandardiseOn(options) ? ", standardizirane ocjene" : "");
}

std::unique_ptr<CSoundClassifier> MakeSoundBayes(const SSoundOptions& options) {
  // "Naivni Bayesov klasifikator (poboljšana inačica)"; the predictions
  // name "naivni Bayes (poboljšana inačica, <settings>; <decision>)".
  return std::make_unique<CSoundClassifier>(std::make_unique<CSoundBayesScorer>(options), options,
                                            options.bayesMinOccurrences,
                                            "Naivni Bayesov klasifikator (pobolj\x9A" "ana ina\xE8ica)", "naivni Bayes");
}
