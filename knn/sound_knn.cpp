#include "knn/sound_knn.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "sound/feature_selection.h"

namespace {

// Where the search for the centroid weight starts, in hundredths.
constexpr int32_t kCentroidStart = 75;

// ", centroid 0.75" style suffix: nothing for the votes alone.
std::string CentroidText(const char* name, int32_t hundredths) {
  if (hundredths <= 0) return {};
  return std::string(", ") + name + " " + CentroidWeightName(hundredths);
}

// ", težine idf puta ln(1 + hi-kvadrat)" when the chi-square weighs the
// words; nothing for the idf alone.
std::string WeightsText(SSoundOptions::Toggle chi) {
  return chi == SSoundOptions::Toggle::On ? ", te\x9Eine idf puta ln(1 + hi-kvadrat)" : "";
}

// ", centroidi skalirani po kategoriji" when the centroids count and are
// scaled; nothing otherwise.
std::string ScalesText(const SSoundOptions& options) {
  const bool scaled = options.knnCentroid > 0 && options.knnCentroidScale == SSoundOptions::Toggle::On;
  return scaled ? ", centroidi skalirani po kategoriji" : "";
}

}  // namespace

std::vector<std::pair<float, int32_t>> CSoundKnnScorer::Nearest(const STermDocument& document) const {
  std::vector<float> similarity(FittedCount(), 0.0f);
  Neighbours neighbours;
  FindNeighbours(document, static_cast<size_t>(std::max(m_options.k, 1)), similarity, neighbours);
  return neighbours;
}

std::vector<std::pair<int32_t, float>> CSoundKnnScorer::FittedVector(int32_t fitted) const {
  std::vector<std::pair<int32_t, float>> vector;
  // Each term's postings are in fitted-document order.
  for (size_t t = 0; t + 1 < m_offsets.size(); ++t) {
    const auto first = m_postings.begin() + static_cast<std::ptrdiff_t>(m_offsets[t]);
    const auto last = m_postings.begin() + static_cast<std::ptrdiff_t>(m_offsets[t + 1]);
    const auto at = std::lower_bound(first, last, fitted,
                                     [](const SPosting& posting, int32_t document) { return posting.document < document; });
    if (at != last && at->document == fitted) vector.emplace_back(static_cast<int32_t>(t), at->weight);
  }
  return vector;
}

void CSoundKnnScorer::Fit(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                          size_t terms, size_t categories) {
  m_terms = terms;
  m_categories = categories;
  if (m_lists) {
    m_fittedDocuments = &documents;
    m_fitted = positions;
  }
  std::vector<size_t> df(terms, 0);
  for (const size_t p : positions) {
    for (const auto& [term, count] : documents[p].terms) ++df[static_cast<size_t>(term)];
  }
  const bool select = m_options.knnFeatures > 0 && static_cast<size_t>(m_options.knnFeatures) < terms;
  const bool chiWeights = m_options.knnChiWeights == SSoundOptions::Toggle::On;
  std::vector<double> ownChiSquare;
  const std::vector<double>* chiSquare = m_chiSquare;
  if ((select || chiWeights) && chiSquare == nullptr) {
    ownChiSquare = ChiSquareOfTerms(documents, positions, terms, categories);
    chiSquare = &ownChiSquare;
  }
  m_idf.assign(terms, 0.0f);
  const auto n = static_cast<double>(positions.size());
  for (size_t t = 0; t < terms; ++t) {
    if (df[t] == 0) continue;
    const double idf = std::log((1.0 + n) / (1.0 + static_cast<double>(df[t]))) + 1.0;
    // A word that goes evenly with every category (chi-square 0) weighs
    // nothing and leaves the vectors.
    m_idf[t] = static_cast<float>(chiWeights ? idf * std::log1p((*chiSquare)[t]) : idf);
    if (m_idf[t] == 0.0f) df[t] = 0;
  }
  if (select) {
    const std::vector<bool> keep = BestTerms(*chiSquare, static_cast<size_t>(m_options.knnFeatures));
    for (size_t t = 0; t < terms; ++t) {
      if (!keep[t]) m_idf[t] = 0.0f, df[t] = 0;
    }
  }
  // Postings in fitted-document order.
  m_offsets.assign(terms + 1, 0);
  for (size_t t = 0; t < terms; ++t) m_offsets[t + 1] = m_offsets[t] + df[t];
  m_postings.assign(m_offsets[terms], SPosting{});
  std::vector<size_t> fill(m_offsets.begin(), m_offsets.end() - 1);
  m_labels.clear();
  m_labels.reserve(positions.size());
  m_labelOffsets.assign(1, 0);
  m_labelOffsets.reserve(positions.size() + 1);
  std::vector<int32_t> members(categories, 0);  // fitted documents with some word, per category
  for (size_t i = 0; i < positions.size(); ++i) {
    const STermDocument& document = documents[positions[i]];
    bool words = false;
    for (const auto& [term, weight] : Vector(document)) {
      const size_t slot = fill[static_cast<size_t>(term)]++;
      m_postings[slot] = SPosting{static_cast<int32_t>(i), weight};
      words = true;
    }
    for (const int32_t c : document.categories) {
      if (c >= 0) m_labels.push_back(c);
    }
    if (words) {
      for (size_t l = m_labelOffsets.back(); l < m_labels.size(); ++l) ++members[static_cast<size_t>(m_labels[l])];
    }
    m_labelOffsets.push_back(m_labels.size());
  }
  m_centroidOffsets.clear();
  m_centroids.clear();
  m_centroidScales.clear();
  if (m_options.knnCentroid != 0) FitCentroids(members);
}

void CSoundKnnScorer::Vote(const Neighbours& neighbours, size_t k, SSoundOptions::Vote vote, float* row) const {
  std::fill(row, row + m_categories, 0.0f);
  const size_t keep = std::min(k, neighbours.size());
  // Each neighbour votes with its similarity (squared: the nearest count
  // more); a category's score is its share of the votes, comparable from
  // document to document.
  const bool squared = vote != SSoundOptions::Vote::Similarity;
  float votes = 0.0f;
  for (size_t n = 0; n < keep; ++n) {
    const float similarity2 = squared ? neighbours[n].first * neighbours[n].first : neighbours[n].first;
    if (!(similarity2 > 0.0f)) break;
    votes += similarity2;
    for (const int32_t c : Labels(neighbours[n].second)) row[static_cast<size_t>(c)] += similarity2;
  }
  if (votes > 0.0f) {
    for (size_t c = 0; c < m_categories; ++c) row[c] /= votes;
  }
}

void CSoundKnnScorer::Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                            SScoreTable& out) const {
  const auto k = static_cast<size_t>(std::max(m_options.k, 1));
  if (m_lists && k <= m_lists->LargestK()) {
    SSoundOptions options = m_options;
    options.k = 0;  // neither k nor the vote changes the nearest
    options.vote = SSoundOptions::Vote::Auto;
    options.knnCentroid = 0;
    options.knnCentroidScale = SSoundOptions::Toggle::Auto;
    CSoundKnnNeighbourLists::SEntry key{options, m_fittedDocuments, m_fitted, &documents, positions, {}};
    const CSoundKnnNeighbourLists::SEntry* entry = m_lists->Find(key);
    if (entry == nullptr) {
      key.lists.resize(positions.size());
      ParallelRanges(positions.size(), true, [&](size_t first, size_t last) {
        SearchRange(documents, positions, first, last, m_lists->LargestK(), key.lists.data() + first, nullptr);
      });
      m_lists->Add(std::move(key));
      entry = &m_lists->Last();
    }
    ParallelRanges(positions.size(), m_options.knnCentroid > 0, [&](size_t first, size_t last) {
      std::vector<float> row(m_categories), scratch(m_categories, 0.0f);
      for (size_t i = first; i < last; ++i) {
        Vote(entry->lists[i], k, row.data());
        AddCentroids(documents[positions[i]], scratch, row.data());
        out.SetRow(i, row.data());
      }
    });
    return;
  }
  ParallelRanges(positions.size(), true, [&](size_t first, size_t last) {
    std::vector<float> row(m_categories), scratch(m_categories, 0.0f);
    std::vector<Neighbours> neighbours(last - first);
    SearchRange(documents, positions, first, last, k, neighbours.data(), nullptr);
    for (size_t i = first; i < last; ++i) {
      Vote(neighbours[i - first], k, row.data());
      AddCentroids(documents[positions[i]], scratch, row.data());
      out.SetRow(i, row.data());
    }
  });
}

const CSoundKnnNeighbourLists::SEntry* CSoundKnnNeighbourLists::Find(const SEntry& key) const {
  for (const auto& entry : m_entries) {
    if (entry.options == key.options && entry.fittedDocuments == key.fittedDocuments &&
        entry.scoredDocuments == key.scoredDocuments && entry.fitted == key.fitted && entry.scored == key.scored) {
      return &entry;
    }
  }
  return nullptr;
}

std::vector<std::vector<ISoundScorer::SettingValue>> CSoundKnnScorer::Axes(const SSoundOptions& options,
                                                                          size_t terms) const {
  // The search starts from every word weighed by its idf, k 30, votes by
  // similarity squared, the centroids weighing 0.75. The weights come
  // before the words: each choice of words is then tried under the weights
  // the folds prefer.
  std::vector<std::vector<SettingValue>> axes;
  if (options.knnCentroid == SSoundOptions::kAutoCentroid) {
    std::vector<SettingValue> axis{[](SSoundOptions& o) { o.knnCentroid = kCentroidStart; }};
    for (const int32_t weight : SSoundGrid::kCentroidWeights) {
      if (weight != kCentroidStart) axis.push_back([=](SSoundOptions& o) { o.knnCentroid = weight; });
    }
    axes.push_back(std::move(axis));
  }
  if (options.knnChiWeights == SSoundOptions::Toggle::Auto) {
    std::vector<SettingValue> axis;
    for (const SSoundOptions::Toggle chi : SSoundGrid::kChiWeights) {
      axis.push_back([=](SSoundOptions& o) { o.knnChiWeights = chi; });
    }
    axes.push_back(std::move(axis));
  }
  if (options.knnFeatures == SSoundOptions::kAutoFeatures) {
    std::vector<SettingValue> axis{[](SSoundOptions& o) { o.knnFeatures = SSoundOptions::kAllFeatures; }};
    for (const int32_t features : SSoundOptions::kFeatureCandidates) {
      if (terms > static_cast<size_t>(features)) axis.push_back([=](SSoundOptions& o) { o.knnFeatures = features; });
    }
    axes.push_back(std::move(axis));
  }
  if (options.k == SSoundOptions::kAutoNumber) {
    std::vector<SettingValue> axis{[](SSoundOptions& o) { o.k = 30; }};
    for (const int32_t k : SSoundGrid::kKs) {
      if (k != 30) axis.push_back([=](SSoundOptions& o) { o.k = k; });
    }
    axes.push_back(std::move(axis));
  }
  if (options.vote == SSoundOptions::Vote::Auto) {
    axes.push_back({[](SSoundOptions& o) { o.vote = SSoundOptions::Vote::Squared; },
                    [](SSoundOptions& o) { o.vote = SSoundOptions::Vote::Similarity; }});
  }
  // The centroids' scales last: they correct the centroids the settings
  // before chose to weigh, and cost no search of their own. Without
  // centroids they would change nothing.
  if (options.knnCentroidScale == SSoundOptions::Toggle::Auto && options.knnCentroid != 0) {
    std::vector<SettingValue> axis;
    for (const SSoundOptions::Toggle scale : SSoundGrid::kCentroidScales) {
      axis.push_back([=](SSoundOptions& o) { o.knnCentroidScale = scale; });
    }
    axes.push_back(std::move(axis));
  }
  return axes;
}

std::optional<SSoundOptions> CSoundKnnScorer::Partner(const SSoundOptions& candidate, size_t terms) const {
  SSoundOptions partner = candidate;
  // Both weights of the words are tried at the words' first setting (their
  // axis comes before the words').
  if (m_options.knnChiWeights == SSoundOptions::Toggle::Auto &&
      (m_options.knnFeatures != SSoundOptions::kAutoFeatures || candidate.knnFeatures == SSoundOptions::kAllFeatures)) {
    partner.knnChiWeights = candidate.knnChiWeights == SSoundOptions::Toggle::On ? SSoundOptions::Toggle::Off
                                                                                  : SSoundOptions::Toggle::On;
    return partner;
  }
  // The numbers of words of their axis are tried together.
  if (m_options.knnFeatures == SSoundOptions::kAutoFeatures) {
    const auto& numbers = SSoundOptions::kFeatureCandidates;
    static_assert(std::size(SSoundOptions::kFeatureCandidates) == 2);
    for (size_t i = 0; i < 2; ++i) {
      if (candidate.knnFeatures != numbers[i]) continue;
      const int32_t other = numbers[1 - i];
      if (terms <= static_cast<size_t>(other)) return std::nullopt;
      partner.knnFeatures = other;
      return partner;
    }
  }
  return std::nullopt;
}

size_t CSoundKnnScorer::LargestCandidateK() const {
  if (m_options.k != SSoundOptions::kAutoNumber) return static_cast<size_t>(std::max(m_options.k, 1));
  return static_cast<size_t>(*std::max_element(std::begin(SSoundGrid::kKs), std::end(SSoundGrid::kKs)));
}

std::unique_ptr<CSoundKnnScorer> CSoundKnnScorer::FitFold(const SSoundOptions& options,
                                                          const std::vector<double>* chiSquare,
                                                          const std::vector<STermDocument>& documents,
                                                          const std::vector<size_t>& training, size_t terms,
                                                          size_t categories) {
  auto fitted = std::make_unique<CSoundKnnScorer>(options);
  fitted->m_chiSquare = chiSquare;
  fitted->Fit(documents, training, terms, categories);
  fitted->m_chiSquare = nullptr;
  return fitted;
}

void CSoundKnnScorer::ScoreFold(const SSoundOptions& candidate, size_t fold, const std::vector<STermDocument>& documents,
                                const std::vector<size_t>& training, const std::vector<size_t>& heldOut, size_t terms,
                                size_t categories, SScoreTable& out) {
  const size_t largest = std::max(LargestCandidateK(), static_cast<size_t>(std::max(candidate.k, 1)));
  const std::tuple key{candidate.knnFeatures, candidate.knnChiWeights, fold};
  std::unique_lock lock(m_foldMutex);  // other folds run at the same time
  auto found = m_folds.find(key);
  lock.unlock();
  if (found == m_folds.end()) {
    SSoundOptions options = candidate;
    options.k = static_cast<int32_t>(largest);
    // The centroids too when the candidates may weigh them.
    if (m_options.knnCentroid == SSoundOptions::kAutoCentroid || candidate.knnCentroid > 0) {
      options.knnCentroid = SSoundOptions::kAutoCentroid;
    }
    // Their scales when the candidates may use them (the centroids stay as
    // they are; the scales apply as the votes are mixed).
    if (m_options.knnCentroidScale == SSoundOptions::Toggle::Auto) options.knnCentroidScale = SSoundOptions::Toggle::Auto;
    // A setting the folds will try too, when there is one not searched
    // yet: the fold is searched under both at once, in one pass over the
    // postings.
    std::optional<SSoundOptions> partner = Partner(options, terms);
    if (partner) {
      lock.lock();
      if (m_folds.count(std::tuple{partner->knnFeatures, partner->knnChiWeights, fold}) != 0) partner.reset();
      lock.unlock();
    }
    const bool paired = partner.has_value();
    const SSoundOptions otherOptions = partner.value_or(options);
    const auto needsChiSquare = [terms](const SSoundOptions& o) {
      return (o.knnFeatures > 0 && static_cast<size_t>(o.knnFeatures) < terms) ||
             o.knnChiWeights == SSoundOptions::Toggle::On;
    };
    // The chi-square of the fold's words, the same for every number of words.
    std::shared_ptr<const std::vector<double>> chiSquare;
    if (needsChiSquare(options) || needsChiSquare(otherOptions)) {
      lock.lock();
      chiSquare = m_foldChiSquare[fold];
      lock.unlock();
      if (!chiSquare) {
        chiSquare = std::make_shared<const std::vector<double>>(ChiSquareOfTerms(documents, training, terms, categories));
        lock.lock();
        m_foldChiSquare[fold] = chiSquare;
        lock.unlock();
      }
    }
    SFoldSearch search, other;
    search.fitted = FitFold(options, chiSquare.get(), documents, training, terms, categories);
    search.lists.resize(heldOut.size());
    const CSoundKnnScorer& fitted = *search.fitted;
    // Up to 4 Mi cosines (16 MiB) per fold are kept; past that each candidate works them out again.
    const bool cosines = !fitted.m_centroidOffsets.empty() && heldOut.size() * categories <= (size_t{1} << 22);
    if (cosines) search.cosines.assign(heldOut.size() * categories, 0.0f);
    if (!paired) {
      ParallelRanges(heldOut.size(), true, [&](size_t first, size_t last) {
        fitted.SearchRange(documents, heldOut, first, last, largest, search.lists.data() + first,
                           [&](size_t i, const std::vector<std::pair<int32_t, float>>& vector) {
                             if (cosines) fitted.CentroidCosines(vector, search.cosines.data() + i * categories);
                           });
      });
    } else {
      other.fitted = FitFold(otherOptions, chiSquare.get(), documents, training, terms, categories);
      other.lists.resize(heldOut.size());
      if (cosines) other.cosines.assign(heldOut.size() * categories, 0.0f);
      const CSoundKnnScorer& otherFitted = *other.fitted;
      const SPostingPairs pairs = PairPostings(fitted, otherFitted);
      ParallelRanges(heldOut.size(), true, [&](size_t first, size_t last) {
        fitted.SearchPairRange(otherFitted, pairs, documents, heldOut, first, last, largest,
                               search.lists.data() + first, other.lists.data() + first,
                               [&](size_t i, const std::vector<std::pair<int32_t, float>>& vector,
                                   const std::vector<std::pair<int32_t, float>>& otherVector) {
                                 if (!cosines) return;
                                 fitted.CentroidCosines(vector, search.cosines.data() + i * categories);
                                 otherFitted.CentroidCosines(otherVector, other.cosines.data() + i * categories);
                               });
      });
    }
    // Only the labels are needed from here on, and the centroids where
    // their cosines are not kept.
    for (SFoldSearch* const kept : {&search, &other}) {
      if (!kept->fitted) continue;
      CSoundKnnScorer& searched = *kept->fitted;
      // Swapped out: assigning {} would keep the memory.
      decltype(searched.m_postings)().swap(searched.m_postings);
      decltype(searched.m_offsets)().swap(searched.m_offsets);
      if (cosines) {
        decltype(searched.m_centroids)().swap(searched.m_centroids);
        decltype(searched.m_centroidOffsets)().swap(searched.m_centroidOffsets);
        decltype(searched.m_idf)().swap(searched.m_idf);
      }
    }
    lock.lock();
    found = m_folds.emplace(key, std::move(search)).first;
    if (paired) m_folds.emplace(std::tuple{otherOptions.knnFeatures, otherOptions.knnChiWeights, fold}, std::move(other));
    lock.unlock();
  }
  // Several candidates may score this fold at once: the fitted fold is only read.
  const CSoundKnnScorer& fitted = *found->second.fitted;
  const auto k = static_cast<size_t>(std::max(candidate.k, 1));
  const auto& lists = found->second.lists;
  const auto& cosines = found->second.cosines;
  const bool scaled = candidate.knnCentroidScale == SSoundOptions::Toggle::On;
  ParallelRanges(heldOut.size(), candidate.knnCentroid > 0, [&](size_t first, size_t last) {
    std::vector<float> row(categories), scratch(categories, 0.0f);
    for (size_t i = first; i < last; ++i) {
      fitted.Vote(lists[i], k, candidate.vote, row.data());
      if (candidate.knnCentroid > 0 && !cosines.empty()) {
        fitted.MixCentroids(candidate.knnCentroid, scaled, cosines.data() + i * categories, row.data());
      } else {
        fitted.AddCentroids(documents[heldOut[i]], candidate.knnCentroid, scaled, scratch, row.data());
      }
      out.SetRow(i, row.data());
    }
  });
}

std::string CSoundKnnScorer::Describe(const SSoundOptions& options) const {
  // "k 30, glas: sličnost na kvadrat, riječi: ..."
  std::string text = "k " + std::to_string(options.k) + ", glas: " +
                     (options.vote == SSoundOptions::Vote::Similarity ? "sli\xE8nost" : "kvadrat sli\xE8nosti") +
                     ", rije\xE8i: ";
  if (options.knnFeatures > 0) {
    // "N najjače vezanih uz kategorije (hi-kvadrat)"
    text += std::to_string(options.knnFeatures) + " najja\xE8" "e vezanih uz kategorije (hi-kvadrat)";
  } else {
    text += "sve";
  }
  // "težina centroida 0.75"
  return text + WeightsText(options.knnChiWeights) + CentroidText("te\x9Eina centroida", options.knnCentroid) +
         ScalesText(options);
}

std::string CSoundKnnScorer::DescribeForReports(const SSoundOptions& options) const {
  // "kosinusna sličnost, k 30, glas kvadrat sličnosti, sve riječi" (or "N riječi (hi-kvadrat)"),
  // then ", težina centroida 0.75" when the centroids count
  return "kosinusna sli\xE8nost, k " + std::to_string(options.k) + ", glas " +
         (options.vote == SSoundOptions::Vote::Similarity ? "sli\xE8nost" : "kvadrat sli\xE8nosti") + ", " +
         (options.knnFeatures > 0 ? std::to_string(options.knnFeatures) + " rije\xE8i (hi-kvadrat)"
                                  : std::string("sve rije\xE8i")) +
         WeightsText(options.knnChiWeights) + CentroidText("te\x9Eina centroida", options.knnCentroid) + ScalesText(options);
}

std::unique_ptr<CSoundClassifier> MakeSoundKnn(const SSoundOptions& options,
                                               std::shared_ptr<CSoundKnnNeighbourLists> lists) {
  // "k-NN klasifikator (poboljšana inačica)"; the predictions name
  // "k-NN (poboljšana inačica, kosinusna sličnost, <settings>; <decision>)".
  return std::make_unique<CSoundClassifier>(std::make_unique<CSoundKnnScorer>(options, std::move(lists)), options,
                                            options.knnMinOccurrences,
                                            "k-NN klasifikator (pobolj\x9A" "ana ina\xE8ica)", "k-NN");
}
