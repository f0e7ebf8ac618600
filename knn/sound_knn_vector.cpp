#include <array>
#include <cmath>

#include "knn/sound_knn.h"

// A document's weighted, unit-length vector under a fit.

namespace {

// 1 + ln(count) of the whole counts below kSublinearCounts, each worked
// out by the same call on the same argument as for a larger count, so a
// look-up gives the same double.
constexpr int32_t kSublinearCounts = 1024;
const std::array<double, kSublinearCounts>& SublinearCounts() {
  static const std::array<double, kSublinearCounts> table = [] {
    std::array<double, kSublinearCounts> values{};
    for (int32_t count = 0; count < kSublinearCounts; ++count) {
      values[static_cast<size_t>(count)] = 1.0 + std::log(static_cast<double>(count));
    }
    return values;
  }();
  return table;
}

double SublinearTf(const std::array<double, kSublinearCounts>& table, int32_t count) {
  if (count >= 0 && count < kSublinearCounts) return table[static_cast<size_t>(count)];
  return 1.0 + std::log(static_cast<double>(count));
}

}  // namespace

std::vector<std::pair<int32_t, float>> CSoundKnnScorer::Vector(const STermDocument& document) const {
  std::vector<std::pair<int32_t, float>> vector;
  double length = 0.0;
  const auto& sublinear = SublinearCounts();
  for (const auto& [term, count] : document.terms) {
    const auto t = static_cast<size_t>(term);
    if (t >= m_terms || m_idf[t] == 0.0f) continue;
    const double tf = m_options.sublinearTf ? SublinearTf(sublinear, count) : count;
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
