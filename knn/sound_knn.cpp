#include "knn/sound_knn.h"

#include <algorithm>
#include <cmath>

std::vector<std::pair<int32_t, float>> CSoundKnnScorer::Vector(const STermDocument& document) const {
  std::vector<std::pair<int32_t, float>> vector;
  double length = 0.0;
  for (const auto& [term, count] : document.terms) {
    const auto t = static_cast<size_t>(term);
    if (t >= m_terms || m_idf[t] == 0.0f) continue;
    const double tf = m_options.sublinearTf ? 1.0 + std::log(static_cast<double>(count)) : count;
    const double weight = tf * m_idf[t];
    vector.emplace_back(term, static_cast<float>(weight));
    length += weight * weight;
  }
  if (length > 0.0) {
    const double scale = 1.0 / std::sqrt(length);
    for (auto& entry : vector) entry.second = static_cast<float>(entry.second * scale);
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
  m_idf.assign(terms, 0.0f);
  const auto n = static_cast<double>(positions.size());
  for (size_t t = 0; t < terms; ++t) {
    if (df[t] > 0) m_idf[t] = static_cast<float>(std::log((1.0 + n) / (1.0 + static_cast<double>(df[t]))) + 1.0);
  }
  // Postings in fitted-document order.
  m_offsets.assign(terms + 1, 0);
  for (size_t t = 0; t < terms; ++t) m_offsets[t + 1] = m_offsets[t] + df[t];
  m_postingDocuments.assign(m_offsets[terms], 0);
  m_postingWeights.assign(m_offsets[terms], 0.0f);
  std::vector<size_t> fill(m_offsets.begin(), m_offsets.end() - 1);
  m_labels.clear();
  m_labels.reserve(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const STermDocument& document = documents[positions[i]];
    for (const auto& [term, weight] : Vector(document)) {
      const size_t slot = fill[static_cast<size_t>(term)]++;
      m_postingDocuments[slot] = static_cast<int32_t>(i);
      m_postingWeights[slot] = weight;
    }
    std::vector<int32_t> labels;
    for (const int32_t c : document.categories) {
      if (c >= 0) labels.push_back(c);
    }
    m_labels.push_back(std::move(labels));
  }
}

void CSoundKnnScorer::FindNeighbours(const STermDocument& document, size_t k, std::vector<float>& similarity,
                                     std::vector<int32_t>& touched, Neighbours& neighbours) const {
  for (const auto& [term, weight] : Vector(document)) {
    const size_t end = m_offsets[static_cast<size_t>(term) + 1];
    for (size_t p = m_offsets[static_cast<size_t>(term)]; p < end; ++p) {
      const auto d = static_cast<size_t>(m_postingDocuments[p]);
      if (similarity[d] == 0.0f) touched.push_back(static_cast<int32_t>(d));
      similarity[d] += weight * m_postingWeights[p];
    }
  }
  neighbours.clear();
  for (const int32_t d : touched) {
    neighbours.emplace_back(similarity[static_cast<size_t>(d)], d);
    similarity[static_cast<size_t>(d)] = 0.0f;
  }
  touched.clear();
  const auto nearer = [](const std::pair<float, int32_t>& a, const std::pair<float, int32_t>& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  const size_t keep = std::min(k, neighbours.size());
  std::partial_sort(neighbours.begin(), neighbours.begin() + static_cast<std::ptrdiff_t>(keep), neighbours.end(),
                    nearer);
  neighbours.resize(keep);
}

void CSoundKnnScorer::Vote(const Neighbours& neighbours, size_t k, float* row) const {
  std::fill(row, row + m_categories, 0.0f);
  // Each neighbour votes with its similarity squared; a category's score is
  // its share of the votes, comparable from document to document.
  const size_t keep = std::min(k, neighbours.size());
  float votes = 0.0f;
  for (size_t n = 0; n < keep; ++n) {
    const float similarity2 = neighbours[n].first * neighbours[n].first;
    if (!(similarity2 > 0.0f)) break;
    votes += similarity2;
    for (const int32_t c : m_labels[static_cast<size_t>(neighbours[n].second)]) row[static_cast<size_t>(c)] += similarity2;
  }
  if (votes > 0.0f) {
    for (size_t c = 0; c < m_categories; ++c) row[c] /= votes;
  }
}

void CSoundKnnScorer::Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                            SScoreTable& out) const {
  const auto k = static_cast<size_t>(std::max(m_options.k, 1));
  if (m_lists && k <= m_lists->LargestK()) {
    const CSoundKnnNeighbourLists::SEntry* entry = m_lists->Find(m_fittedDocuments, m_fitted, &documents, positions);
    if (entry == nullptr) {
      CSoundKnnNeighbourLists::SEntry found{m_fittedDocuments, m_fitted, &documents, positions, {}};
      found.lists.resize(positions.size());
      ParallelRanges(positions.size(), true, [&](size_t first, size_t last) {
        std::vector<float> similarity(m_labels.size(), 0.0f);
        std::vector<int32_t> touched;
        for (size_t i = first; i < last; ++i) {
          FindNeighbours(documents[positions[i]], m_lists->LargestK(), similarity, touched, found.lists[i]);
        }
      });
      m_lists->Add(std::move(found));
      entry = m_lists->Find(m_fittedDocuments, m_fitted, &documents, positions);
    }
    for (size_t i = 0; i < positions.size(); ++i) Vote(entry->lists[i], k, out.Row(i));
    return;
  }
  ParallelRanges(positions.size(), true, [&](size_t first, size_t last) {
    std::vector<float> similarity(m_labels.size(), 0.0f);
    std::vector<int32_t> touched;
    Neighbours neighbours;
    for (size_t i = first; i < last; ++i) {
      FindNeighbours(documents[positions[i]], k, similarity, touched, neighbours);
      Vote(neighbours, k, out.Row(i));
    }
  });
}

const CSoundKnnNeighbourLists::SEntry* CSoundKnnNeighbourLists::Find(const void* fittedDocuments,
                                                                     const std::vector<size_t>& fitted,
                                                                     const void* scoredDocuments,
                                                                     const std::vector<size_t>& scored) const {
  for (const auto& entry : m_entries) {
    if (entry.fittedDocuments == fittedDocuments && entry.scoredDocuments == scoredDocuments &&
        entry.fitted == fitted && entry.scored == scored) {
      return &entry;
    }
  }
  return nullptr;
}

std::unique_ptr<CSoundClassifier> MakeSoundKnn(const SSoundOptions& options,
                                               std::shared_ptr<CSoundKnnNeighbourLists> lists) {
  // "k-NN klasifikator (ispravna varijanta)"
  return std::make_unique<CSoundClassifier>(std::make_unique<CSoundKnnScorer>(options, std::move(lists)), options,
                                            options.knnMinOccurrences, "k-NN klasifikator (ispravna varijanta)",
                                            "k-NN (sound, cosine)");
}
