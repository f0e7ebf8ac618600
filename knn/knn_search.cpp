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
// A relative gap in S that puts two float distances at least one step apart
// (a float step is at most 2^-23 relative, the square root halves the gap).
constexpr double kStepSlack = 1.0 / 1048576.0;

// out[b] = factor (norms[b] + testNorm) - twice dot[b] + offset for every
// block: one of the two bounds of Fill, in its order of operations. Built
// with an AVX2 clone where the processor has it: the same operations in
// double precision, so the same results.
// (Not under ThreadSanitizer: the clone resolver runs before its runtime.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void BlockBounds(const double* norms, const double* dot, size_t blocks, double factor, double testNorm, double twice,
                 double offset, double* out) {
  for (size_t b = 0; b < blocks; ++b) out[b] = factor * (norms[b] + testNorm) - twice * dot[b] + offset;
}

}  // namespace

uint32_t CKnnSearchIndex::AddWordOf(const CTermList& list, const SSegment& segment, std::vector<uint32_t>& counts) {
  uint32_t* known = nullptr;
  if (m_pIndex != nullptr && list.Index() == m_pIndex) {
    known = &m_fromIndex[segment.m_nWord];
    if (*known != kNone) return *known;
  }
  const std::string& word = list.Word(segment);
  const uint64_t hash = HashWord(word);
  uint32_t id = 0;
  if (const uint32_t* found = m_wordIds.Find(word, hash)) {
    id = *found;
  } else {
    id = static_cast<uint32_t>(counts.size());
    m_words.push_back(word);
    m_wordIds.Insert(m_words.back(), hash, id);
    counts.push_back(0);
  }
  if (known != nullptr) *known = id;
  return id;
}

uint32_t CKnnSearchIndex::WordOf(const CTermList& list, const SSegment& segment) const {
  if (m_pIndex != nullptr && list.Index() == m_pIndex) {
    return segment.m_nWord < m_fromIndex.size() ? m_fromIndex[segment.m_nWord] : kNone;
  }
  const uint32_t* found = m_wordIds.Find(list.Word(segment));
  return found == nullptr ? kNone : *found;
}

void CKnnSearchIndex::Build(const std::vector<std::unique_ptr<CDocumentVector>>& vectors) {
  m_wordIds.Clear();
  m_words.clear();
  m_normSquared.clear();
  m_blockOf.assign(vectors.size(), 0);
  m_blockFirst.clear();
  m_maxSegments = 0;
  m_pIndex = nullptr;
  for (const auto& vector : vectors) {
    if (vector->m_lstTerms.Index() != nullptr) {
      m_pIndex = vector->m_lstTerms.Index();
      break;
    }
  }
  m_fromIndex.assign(m_pIndex != nullptr ? m_pIndex->Size() : 0, kNone);

  // The blocks, word ids in order of first appearance and the posting count
  // per word; then the postings in a second walk.
  const auto sharesWithPrevious = [&](size_t v) {
    return v > 0 && vectors[v]->m_lstTerms.Shares(vectors[v - 1]->m_lstTerms);
  };
  std::vector<uint32_t> counts;
  for (size_t v = 0; v < vectors.size(); ++v) {
    if (sharesWithPrevious(v)) {
      m_blockOf[v] = m_blockOf[v - 1];
      continue;
    }
    m_blockOf[v] = static_cast<uint32_t>(m_normSquared.size());
    m_blockFirst.push_back(static_cast<uint32_t>(v));
    const CTermList& terms = vectors[v]->m_lstTerms;
    double norm = 0.0;
    for (const auto& segment : terms.Segments()) {
      ++counts[AddWordOf(terms, segment, counts)];
      norm += static_cast<double>(segment.m_fWeight) * static_cast<double>(segment.m_fWeight);
    }
    m_normSquared.push_back(norm);
    m_maxSegments = std::max(m_maxSegments, static_cast<uint32_t>(terms.size()));
  }
  m_blockFirst.push_back(static_cast<uint32_t>(vectors.size()));
  m_finite = std::all_of(m_normSquared.begin(), m_normSquared.end(), [](double x) { return std::isfinite(x); });

  m_postingStart.assign(counts.size() + 1, 0);
  for (size_t w = 0; w < counts.size(); ++w) m_postingStart[w + 1] = m_postingStart[w] + counts[w];
  m_postingBlock.assign(m_postingStart.back(), 0);
  m_postingWeight.assign(m_postingStart.back(), 0.0f);
  std::vector<uint32_t>& fill = counts;  // now the next free posting of every word
  std::copy(m_postingStart.begin(), m_postingStart.end() - 1, fill.begin());
  for (size_t v = 0; v < vectors.size(); ++v) {
    if (sharesWithPrevious(v)) continue;
    const CTermList& terms = vectors[v]->m_lstTerms;
    for (const auto& segment : terms.Segments()) {
      const uint32_t at = fill[WordOf(terms, segment)]++;
      m_postingBlock[at] = m_blockOf[v];
      m_postingWeight[at] = segment.m_fWeight;
    }
  }
}

int64_t CKnnSearchIndex::Fill(const std::vector<std::unique_ptr<CDocumentVector>>& vectors,
                              const CDocumentVector& test, std::vector<CScoredCategory>& slots,
                              CKnnSearchScratch& scratch) const {
  if (slots.empty()) return 0;  // without slots no candidate changes anything

  // Dot products with every training vector through the postings, and the
  // test vector's squared norm. Products of two floats are exact in double.
  std::vector<double>& dot = scratch.dot;
  dot.assign(m_normSquared.size(), 0.0);
  double testNorm = 0.0;
  for (const auto& segment : test.m_lstTerms.Segments()) {
    const double weight = static_cast<double>(segment.m_fWeight);
    testNorm += weight * weight;
    const uint32_t id = WordOf(test.m_lstTerms, segment);
    if (id == kNone) continue;
    const uint32_t end = m_postingStart[id + 1];
    for (uint32_t p = m_postingStart[id]; p < end; ++p) {
      dot[m_postingBlock[p]] += static_cast<double>(m_postingWeight[p]) * weight;
    }
  }

  // Bounds of the float sum S that the exact merge computes for vector v.
  // S is a float sum of at most n = (segments of both) non-negative addends,
  // each rounded once in double and once to float, so that
  //   S* (1 - n 2^-24 (1 + 2^-28)) - n 2^-150 <= S <= S* (1 + n 2^-24 (1 + 2^-28)) + n 2^-150,
  // S* being the exact sum, which equals |T|^2 + |V|^2 - 2 T.V. That
  // expression computed here carries an error of at most
  // (n + 6) 2^-52 (|T|^2 + |V|^2), as every product is exact and each of its
  // sums has fewer than n terms. The bounds use 16 and 2 times those
  // margins, with n for the longest training vector, which makes them
  // linear in |T|^2 and T.V.
  const double n = static_cast<double>(m_maxSegments) + static_cast<double>(test.m_lstTerms.size()) + 8.0;
  const double shrink = 1.0 - n * kFloatSlack;
  const double grow = 1.0 + n * kFloatSlack;
  const double normLow = (1.0 - n * kDoubleSlack) * shrink;
  const double normHigh = (1.0 + n * kDoubleSlack) * grow;
  // Per block (the upper one in BlockBounds); a vector has its block's bounds.
  const auto lowerOf = [&](size_t b) {
    return normLow * (m_normSquared[b] + testNorm) - 2.0 * shrink * dot[b] - kTinySlack;
  };
  const auto lowerBound = [&](size_t v) { return lowerOf(m_blockOf[v]); };
  const bool finite = m_finite && std::isfinite(testNorm) && shrink > 0.0;

  int64_t exact = 0;
  const auto insert = [&](size_t v) {
    ++exact;
    const CDocumentVector& vector = *vectors[v];
    InsertIntoSlots(slots, CDocumentVector::Distance(vector, test), vector.m_strCategory);
  };

  // Without a zero distance the slots end up holding the k nearest vectors,
  // ties to the earlier one, whatever else passes through them. Every one of
  // those has S at most the k-th smallest upper bound U, so its distance is
  // at most sqrt(U) rounded; a vector whose lower bound exceeds U (1 + 2^-20)
  // has a distance at least one float step above that, cannot be among them,
  // and is left out. The rest go in in list order. When one of them might be
  // at distance 0.0, the slots depend on the order of arrival and the scan
  // below replays it instead.
  const size_t k = slots.size();
  if (finite && vectors.size() >= k) {
    // The k smallest upper bounds, a block's counted once for each of its
    // vectors; then the vectors of every block whose lower bound is within
    // the threshold, in list order.
    const size_t blocks = m_normSquared.size();
    std::vector<double>& bound = scratch.bound;
    bound.resize(blocks);
    BlockBounds(m_normSquared.data(), dot.data(), blocks, normHigh, testNorm, 2.0 * grow, 2.0 * grow * kTinySlack,
                bound.data());
    std::vector<double>& heap = scratch.heap;  // the k smallest upper bounds, largest on top
    heap.clear();
    for (size_t b = 0; b < blocks; ++b) {
      const double upper = bound[b];
      if (heap.size() == k && !(upper < heap.front())) continue;
      for (uint32_t copies = m_blockFirst[b + 1] - m_blockFirst[b]; copies > 0; --copies) {
        if (heap.size() < k) {
          heap.push_back(upper);
          std::push_heap(heap.begin(), heap.end());
        } else if (upper < heap.front()) {
          std::pop_heap(heap.begin(), heap.end());
          heap.back() = upper;
          std::push_heap(heap.begin(), heap.end());
        } else {
          break;
        }
      }
    }
    const double threshold = heap.front() * (1.0 + kStepSlack);
    BlockBounds(m_normSquared.data(), dot.data(), blocks, normLow, testNorm, 2.0 * shrink, -kTinySlack, bound.data());
    std::vector<uint32_t>& candidates = scratch.candidates;
    candidates.clear();
    bool positive = true;
    for (size_t b = 0; b < blocks; ++b) {
      const double lower = bound[b];
      if (lower > threshold) continue;
      positive = positive && lower > 0.0;
      for (uint32_t v = m_blockFirst[b]; v < m_blockFirst[b + 1]; ++v) candidates.push_back(v);
    }
    if (positive) {
      for (const uint32_t v : candidates) insert(v);
      return exact;
    }
  }

  // The scan: every vector in list order, skipping only those that provably
  // leave the slots as they are, namely when every slot is occupied and the
  // vector's distance is at least the farthest slot's d: its lower bound
  // above d^2 gives S > d^2, so sqrt(S) > d, and its rounding to float is at
  // least d.
  bool full = false;
  double farthestSquared = 0.0;
  const auto update = [&]() {
    full = std::none_of(slots.begin(), slots.end(), [](const CScoredCategory& s) { return s.m_fValue == 0.0f; });
    float farthest = slots.front().m_fValue;
    for (const auto& slot : slots) farthest = std::max(farthest, slot.m_fValue);
    farthestSquared = static_cast<double>(farthest) * static_cast<double>(farthest);
  };
  update();
  for (size_t v = 0; v < vectors.size(); ++v) {
    if (full && finite && lowerBound(v) > farthestSquared) continue;
    insert(v);
    update();
  }
  return exact;
}
