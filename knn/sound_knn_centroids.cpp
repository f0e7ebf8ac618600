#include <algorithm>
#include <cmath>

#include "knn/sound_knn.h"

// The category centroids of a sound k-NN fit and their part in its scores.

namespace {

// A category whose documents come less near their centroid than this share
// of the mean over all categories is scaled as if they came that near, so
// that one odd category does not drown the votes.
constexpr double kLeastTypicalShare = 0.2;

// Each category's scale from how near its fitted documents come to the
// centroid of the others of the category. For n unit vectors with sum S,
// a document d has cos(d, S - d) = (d.S - 1) / |S - d|, where
// |S - d|^2 = |S|^2 - 2 d.S + 1; the mean of d.S over the category is
// |S|^2 / n, which put into that gives the typical cosine without a pass
// over the documents: (|S|^2 / n - 1) / sqrt(|S|^2 - 2 |S|^2 / n + 1).
// The scale is the square root of the mean of those over all categories
// (weighed by their documents) over the category's own; 1 for a category
// of fewer than two documents or whose documents share no word (nothing
// tells its spread). `shares` says which categories have a word in two of
// their documents: without one the closeness is 0, and the float
// components of the unit vectors would leave it a hair either side.
std::vector<float> ScalesOfCentroids(const std::vector<double>& squaredLengths, const std::vector<int32_t>& members,
                                     const std::vector<char>& shares) {
  const size_t categories = squaredLengths.size();
  std::vector<double> typical(categories, 0.0);
  double all = 0.0;
  int64_t documents = 0;
  for (size_t c = 0; c < categories; ++c) {
    const double n = members[c];
    if (n < 2.0 || !shares[c]) continue;
    const double squared = squaredLengths[c];
    const double rest = squared - 2.0 * squared / n + 1.0;
    if (!(rest > 0.0)) continue;
    typical[c] = (squared / n - 1.0) / std::sqrt(rest);
    all += n * typical[c];
    documents += members[c];
  }
  std::vector<float> scales(categories, 1.0f);
  const double overall = documents > 0 ? all / static_cast<double>(documents) : 0.0;
  if (!(overall > 0.0)) return scales;
  for (size_t c = 0; c < categories; ++c) {
    if (typical[c] > 0.0) {
      scales[c] = static_cast<float>(std::sqrt(overall / std::max(typical[c], kLeastTypicalShare * overall)));
    }
  }
  return scales;
}

}  // namespace

void CSoundKnnScorer::FitCentroids(const std::vector<int32_t>& members) {
  // A term's entry in a centroid is the sum of its weights in the
  // category's documents; the postings give them term by term.
  std::vector<double> sum(m_categories, 0.0);
  std::vector<char> seen(m_categories, 0);
  std::vector<int32_t> postings(m_categories, 0);  // of the current term, per category
  std::vector<char> shares(m_categories, 0);       // some term in two of the category's documents
  std::vector<int32_t> touched;
  std::vector<double> length(m_categories, 0.0);
  // At most one entry per (posting, label): reserved, so the list is never copied.
  size_t most = 0;
  for (const SPosting& posting : m_postings) most += Labels(posting.document).size();
  std::vector<std::pair<int32_t, double>> entries;
  entries.reserve(most);
  m_centroidOffsets.assign(m_terms + 1, 0);
  for (size_t t = 0; t < m_terms; ++t) {
    for (size_t p = m_offsets[t]; p < m_offsets[t + 1]; ++p) {
      for (const int32_t c : Labels(m_postings[p].document)) {
        if (!seen[static_cast<size_t>(c)]) touched.push_back(c), seen[static_cast<size_t>(c)] = 1;
        sum[static_cast<size_t>(c)] += m_postings[p].weight;
        ++postings[static_cast<size_t>(c)];
      }
    }
    std::sort(touched.begin(), touched.end());
    for (const int32_t c : touched) {
      const double value = sum[static_cast<size_t>(c)];
      entries.emplace_back(c, value);
      length[static_cast<size_t>(c)] += value * value;
      sum[static_cast<size_t>(c)] = 0.0;
      seen[static_cast<size_t>(c)] = 0;
      if (postings[static_cast<size_t>(c)] > 1) shares[static_cast<size_t>(c)] = 1;
      postings[static_cast<size_t>(c)] = 0;
    }
    touched.clear();
    m_centroidOffsets[t + 1] = entries.size();
  }
  m_centroids.resize(entries.size());
  for (size_t e = 0; e < entries.size(); ++e) {
    const auto c = static_cast<size_t>(entries[e].first);
    const double value = length[c] > 0.0 ? entries[e].second / std::sqrt(length[c]) : 0.0;
    m_centroids[e] = SCentroidEntry{entries[e].first, static_cast<float>(value)};
  }
  if (m_options.knnCentroidScale != SSoundOptions::Toggle::Off) m_centroidScales = ScalesOfCentroids(length, members, shares);
}

float CSoundKnnScorer::CentroidSimilarity(const STermDocument& document, int32_t category) const {
  if (m_options.knnCentroid <= 0 || m_centroidOffsets.empty()) return 0.0f;
  // Summed as AddCentroids sums it, word by word in the document's order.
  float similarity = 0.0f;
  for (const auto& [term, value] : Vector(document)) {
    const auto t = static_cast<size_t>(term);
    for (size_t e = m_centroidOffsets[t]; e < m_centroidOffsets[t + 1]; ++e) {
      if (m_centroids[e].category == category) similarity += value * m_centroids[e].weight;
    }
  }
  if (m_options.knnCentroidScale == SSoundOptions::Toggle::On && !m_centroidScales.empty()) {
    similarity *= m_centroidScales[static_cast<size_t>(category)];
  }
  return similarity;
}

void CSoundKnnScorer::AddCentroids(const STermDocument& document, int32_t hundredths, bool scaled,
                                   std::vector<float>& scratch, float* row) const {
  if (hundredths <= 0 || m_centroidOffsets.empty()) return;
  CentroidCosines(Vector(document), scratch.data());
  MixCentroids(hundredths, scaled, scratch.data(), row);
  std::fill(scratch.begin(), scratch.end(), 0.0f);
}

void CSoundKnnScorer::CentroidCosines(const std::vector<std::pair<int32_t, float>>& vector, float* cosines) const {
  for (const auto& [term, value] : vector) {
    const auto t = static_cast<size_t>(term);
    for (size_t e = m_centroidOffsets[t]; e < m_centroidOffsets[t + 1]; ++e) {
      cosines[static_cast<size_t>(m_centroids[e].category)] += value * m_centroids[e].weight;
    }
  }
}

void CSoundKnnScorer::MixCentroids(int32_t hundredths, bool scaled, const float* cosines, float* row) const {
  const float centroid = static_cast<float>(hundredths) / 100.0f;
  const float votes = 1.0f - centroid;
  if (scaled && !m_centroidScales.empty()) {
    for (size_t c = 0; c < m_categories; ++c) row[c] = votes * row[c] + centroid * (cosines[c] * m_centroidScales[c]);
    return;
  }
  for (size_t c = 0; c < m_categories; ++c) row[c] = votes * row[c] + centroid * cosines[c];
}
