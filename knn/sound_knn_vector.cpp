/*
 * Builds a document's sparse vector under a fit: each known term with nonzero idf weighs its count
 * (or one plus its log, under sublinear tf) times idf, and the whole vector is then scaled to unit
 * length.
 */
#include <cmath>

#include "knn/sound_knn.h"
#include "sound/count_logs.h"

// A document's weighted, unit-length vector under a fit.

std::vector<std::pair<int32_t, float>> CSoundKnnScorer::Vector(const STermDocument& document) const {
  std::vector<std::pair<int32_t, float>> vector;
  double length = 0.0;
  const CCountLogs& logs = CCountLogs::Tables();
  for (const auto& [term, count] : document.terms) {
    const auto t = static_cast<size_t>(term);
    if (t >= m_terms || m_idf[t] == 0.0f) continue;
    const double tf = m_options.sublinearTf ? logs.OnePlusLog(count) : count;
    const double weight = tf * m_idf[t];
    vector.emplace_back(term, static_cast<float>(weight));
    length += weight * weight;
  }
  // With no kept term, or only zero weights, the vector is returned unscaled.
  if (length > 0.0) {
    const double scale = 1.0 / std::sqrt(length);
    for (auto& entry : vector) entry.second = static_cast<float>(entry.second * scale);
  }
  return vector;
}
