#include "knn/knn_search.h"

#include <algorithm>
#include <cmath>

#include "knn/knn_model.h"

namespace {

// 2^-48 and 2^-23: generous multiples of the rounding units of double and
// float (2^-53 and 2^-24), see Fill.
constexpr double kDoubleSlack = 1.0 / 281474976710656.0;
constexpr double kFloatSlack = 1.0 / 8388608.0;
// Covers the absolute error of float sums in the subnormal range.
constexpr double kTinySlack = 1e-30;

}  // namespace

void CKnnSearchIndex::Build(const std::vector<std::unique_ptr<CDocumentVector>>& vectors) {
  m_wordIds.clear();
  m_normSquared.assign(vectors.size(), 0.0);
  m_segments.assign(vectors.size(), 0);

  // Word ids in order of first appearance, and the posting count per word.
  std::vector<uint32_t> counts;
  size_t postings = 0;
  for (size_t v = 0; v < vectors.size(); ++v) {
    double norm = 0.0;
    for (const auto& term : vectors[v]->m_lstTerms) {
      const auto [it, added] = m_wordIds.try_emplace(term.m_strWord, static_cast<uint32_t>(counts.size()));
      if (added) counts.push_back(0);
      ++counts[it->second];
      norm += static_cast<double>(term.m_fWeight) * static_cast<double>(term.m_fWeight);
    }
    m_normSquared[v] = norm;
    m_segments[v] = static_cast<uint32_t>(vectors[v]->m_lstTerms.size());
    postings += vectors[v]->m_lstTerms.size();
  }

  m_postingStart.assign(counts.size() + 1, 0);
  for (size_t w = 0; w < counts.size(); ++w) m_postingStart[w + 1] = m_postingStart[w] + counts[w];
  m_postingVector.assign(postings, 0);
  m_postingWeight.assign(postings, 0.0f);
  std::vector<uint32_t> fill(m_postingStart.begin(), m_postingStart.end() - 1);
  for (size_t v = 0; v < vectors.size(); ++v) {
    for (const auto& term : vectors[v]->m_lstTerms) {
      const uint32_t at = fill[m_wordIds.find(term.m_strWord)->second]++;
      m_postingVector[at] = static_cast<uint32_t>(v);
      m_postingWeight[at] = term.m_fWeight;
    }
  }
}

int64_t CKnnSearchIndex::Fill(const std::vector<std::unique_ptr<CDocumentVector>>& vectors,
                              const CDocumentVector& test, std::vector<CScoredCategory>& slots,
                              Scratch& scratch) const {
  if (slots.empty()) return 0;  // without slots no candidate changes anything

  // Dot products with every training vector through the postings, and the
  // test vector's squared norm. Products of two floats are exact in double.
  std::vector<double>& dot = scratch.dot;
  dot.assign(vectors.size(), 0.0);
  double testNorm = 0.0;
  for (const auto& term : test.m_lstTerms) {
    const double weight = static_cast<double>(term.m_fWeight);
    testNorm += weight * weight;
    const auto it = m_wordIds.find(term.m_strWord);
    if (it == m_wordIds.end()) continue;
    const uint32_t end = m_postingStart[it->second + 1];
    for (uint32_t p = m_postingStart[it->second]; p < end; ++p) {
      dot[m_postingVector[p]] += static_cast<double>(m_postingWeight[p]) * weight;
    }
  }
  const auto testSegments = static_cast<double>(test.m_lstTerms.size());

  // The slots' state as far as skipping goes: whether every slot is
  // occupied, and the square of the farthest distance.
  bool full = false;
  double farthestSquared = 0.0;
  const auto update = [&]() {
    full = std::none_of(slots.begin(), slots.end(), [](const CScoredCategory& s) { return s.m_fValue == 0.0f; });
    float farthest = slots.front().m_fValue;
    for (const auto& slot : slots) farthest = std::max(farthest, slot.m_fValue);
    farthestSquared = static_cast<double>(farthest) * static_cast<double>(farthest);
  };
  update();

  int64_t exact = 0;
  for (size_t v = 0; v < vectors.size(); ++v) {
    if (full) {
      // A candidate changes nothing when every slot is occupied and none is
      // farther than it. Its exact distance is sqrt(S) rounded to float,
      // where S is a float sum of n = (segments of both) non-negative
      // addends, each rounded once in double and once to float, so that
      //   S >= S* (1 - n 2^-24 (1 + 2^-28)) - n 2^-150,
      // S* being the exact sum, which equals |T|^2 + |V|^2 - 2 T.V. The
      // estimate D of that expression carries an error of at most
      // (n + 3) 2^-52 (|T|^2 + |V|^2), as every product is exact and each
      // of the sums has fewer than n terms. The bounds below use 16 and 2
      // times those margins; L > d^2 then gives S > d^2 for the farthest
      // slot's float distance d, so sqrt(S) > d and its rounding to float
      // is at least d: the vector cannot enter.
      const double n = static_cast<double>(m_segments[v]) + testSegments + 4.0;
      const double norms = m_normSquared[v] + testNorm;
      const double estimate = norms - 2.0 * dot[v];
      const double lower = (estimate - norms * n * kDoubleSlack - kTinySlack) * (1.0 - n * kFloatSlack);
      if (lower > farthestSquared) continue;
    }
    ++exact;
    const CDocumentVector& vector = *vectors[v];
    InsertIntoSlots(slots, CDocumentVector::Distance(vector, test), vector.m_strCategory);
    update();
  }
  return exact;
}
