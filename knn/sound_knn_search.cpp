#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "knn/sound_knn.h"

// The search for the nearest fitted documents: sparse dot products through
// the inverted index, then the k best.

namespace {

// Documents whose similarities are passed over together when none reaches the bar.
constexpr size_t kBlock = 16;

// The k nearest of the documents offered one by one in increasing order,
// for one search: those above the bar gather unsorted; once 2k are in (at
// least k + 16), the k nearest of them stay and the bar rises to the
// farthest of those. A later document at most at the bar is never among the
// k nearest (k documents before it are at least as near), so what is left
// out could never have been kept, and the k nearest in the end are those of
// a heap that offers every document. A document is kept as one number,
// its similarity's bits (positive floats order as their bits do) above its
// position's complement: the nearer, the larger.
class CNearestKept {
 public:
  CNearestKept(size_t k, std::vector<uint64_t>& keys) : m_k(k), m_limit(k + std::max<size_t>(k, 16)), m_keys(keys) {
    m_keys.clear();
  }
  float Bar() const { return m_bar; }
  // Starts the bar at `bar` (at least 0): sound only while k documents are
  // known to lie above it.
  void StartBar(float bar) { m_bar = bar; }
  // Offers document d at `value`, above the bar (so above 0).
  void Offer(float value, size_t d) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    m_keys.push_back(uint64_t{bits} << 32 | (0xFFFFFFFFu - static_cast<uint32_t>(d)));
    if (m_keys.size() == m_limit) {
      Trim();
      m_bar = ValueOf(m_keys.back());
    }
  }
  // The k nearest into `neighbours`, nearest first.
  void Finish(std::vector<std::pair<float, int32_t>>& neighbours) {
    if (m_keys.size() > m_k) Trim();
    std::sort(m_keys.begin(), m_keys.end(), std::greater<>());
    neighbours.clear();
    neighbours.reserve(m_keys.size());
    for (const uint64_t key : m_keys) {
      neighbours.emplace_back(ValueOf(key), static_cast<int32_t>(0xFFFFFFFFu - static_cast<uint32_t>(key)));
    }
  }

 private:
  static float ValueOf(uint64_t key) {
    const auto bits = static_cast<uint32_t>(key >> 32);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Keeps the k nearest, the farthest of them last.
  void Trim() {
    std::nth_element(m_keys.begin(), m_keys.begin() + static_cast<std::ptrdiff_t>(m_k - 1), m_keys.end(),
                     std::greater<>());
    m_keys.resize(m_k);
  }

  size_t m_k;
  size_t m_limit;
  float m_bar = 0.0f;  // what a document must pass to be kept
  std::vector<uint64_t>& m_keys;
};

// Whether some similarity of the block at `at` (kBlock documents, `Lanes`
// similarities each, side by side) is above its lane's bar.
template <size_t Lanes>
bool AnyAbove(const float* at, const float (&bar)[Lanes]) {
  static_assert(Lanes == 1 || Lanes == 2);
#if defined(__SSE2__)
  const __m128 bars = Lanes == 1 ? _mm_set1_ps(bar[0]) : _mm_setr_ps(bar[0], bar[Lanes - 1], bar[0], bar[Lanes - 1]);
  __m128 above = _mm_setzero_ps();
  for (size_t j = 0; j < kBlock * Lanes; j += 4) above = _mm_or_ps(above, _mm_cmpgt_ps(_mm_loadu_ps(at + j), bars));
  return _mm_movemask_ps(above) != 0;
#else
  int passes = 0;
  for (size_t j = 0; j < kBlock; ++j) {
    for (size_t lane = 0; lane < Lanes; ++lane) passes |= at[j * Lanes + lane] > bar[lane] ? 1 : 0;
  }
  return passes != 0;
#endif
}

// The greatest similarity of each lane in the block at `at` (`count`
// documents, `Lanes` similarities each, side by side) into `most`.
template <size_t Lanes>
void BlockMaxima(const float* at, size_t count, float (&most)[Lanes]) {
#if defined(__SSE2__)
  if (count == kBlock) {
    __m128 top = _mm_loadu_ps(at);
    for (size_t j = 4; j < kBlock * Lanes; j += 4) top = _mm_max_ps(top, _mm_loadu_ps(at + j));
    // Two lanes: (a, b, a, b) to (a, b); one: four to two, then to one.
    top = _mm_max_ps(top, _mm_movehl_ps(top, top));
    if (Lanes == 1) top = _mm_max_ps(top, _mm_shuffle_ps(top, top, _MM_SHUFFLE(1, 1, 1, 1)));
    float lanes[4];
    _mm_storeu_ps(lanes, top);
    for (size_t lane = 0; lane < Lanes; ++lane) most[lane] = lanes[lane];
    return;
  }
#endif
  for (size_t lane = 0; lane < Lanes; ++lane) most[lane] = 0.0f;
  for (size_t j = 0; j < count; ++j) {
    for (size_t lane = 0; lane < Lanes; ++lane) most[lane] = std::max(most[lane], at[j * Lanes + lane]);
  }
}

// A first bar for each lane, before any document is offered: the k-th
// greatest of the blocks' greatest similarities. Each of those k blocks
// holds a document at least that near, so the k nearest are all at least
// that near; one equal to it may still be among them, so the bar lies just
// below it (a document must pass the bar). Fewer than k blocks: no bar.
template <size_t Lanes>
void StartBars(const float* values, size_t documents, size_t k,
               std::array<std::optional<CNearestKept>, Lanes>& nearest) {
  const size_t blocks = (documents + kBlock - 1) / kBlock;
  if (k > blocks) return;
  thread_local std::array<std::vector<float>, 2> maxima;
  for (size_t lane = 0; lane < Lanes; ++lane) maxima[lane].resize(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    float most[Lanes];
    BlockMaxima<Lanes>(values + b * kBlock * Lanes, std::min(kBlock, documents - b * kBlock), most);
    for (size_t lane = 0; lane < Lanes; ++lane) maxima[lane][b] = most[lane];
  }
  for (size_t lane = 0; lane < Lanes; ++lane) {
    std::vector<float>& most = maxima[lane];
    std::nth_element(most.begin(), most.begin() + static_cast<std::ptrdiff_t>(k - 1), most.end(), std::greater<>());
    if (most[k - 1] > 0.0f) nearest[lane]->StartBar(std::nextafter(most[k - 1], 0.0f));
  }
}

// Keeps the k nearest documents of every lane of `values` (`Lanes`
// similarities per document, side by side) in lists[lane], nearest first,
// and sets every value back to 0. Every weight is positive: the documents
// sharing a word with the searched one are exactly those with a similarity
// above 0, and only they are offered.
template <size_t Lanes>
void KeepNearest(float* values, size_t documents, size_t k, std::vector<std::pair<float, int32_t>>* const* lists) {
  if (k == 0) {
    for (size_t lane = 0; lane < Lanes; ++lane) lists[lane]->clear();
    std::fill(values, values + documents * Lanes, 0.0f);
    return;
  }
  // Scratch of the thread, kept from search to search.
  thread_local std::array<std::vector<uint64_t>, 2> keys;
  static_assert(Lanes <= 2);
  std::array<std::optional<CNearestKept>, Lanes> nearest;
  for (size_t lane = 0; lane < Lanes; ++lane) nearest[lane].emplace(k, keys[lane]);
  StartBars<Lanes>(values, documents, k, nearest);
  for (size_t d = 0; d < documents; ++d) {
    float* const at = values + d * Lanes;
    // Most documents fall short of the bar: a block of them at a time is
    // passed over (and cleared) when none of it passes.
    if (d % kBlock == 0 && d + kBlock <= documents) {
      float bar[Lanes];
      for (size_t lane = 0; lane < Lanes; ++lane) bar[lane] = nearest[lane]->Bar();
      if (!AnyAbove<Lanes>(at, bar)) {
        std::fill(at, at + kBlock * Lanes, 0.0f);
        d += kBlock - 1;
        continue;
      }
    }
    for (size_t lane = 0; lane < Lanes; ++lane) {
      if (at[lane] > nearest[lane]->Bar()) nearest[lane]->Offer(at[lane], d);
      at[lane] = 0.0f;
    }
  }
  for (size_t lane = 0; lane < Lanes; ++lane) nearest[lane]->Finish(*lists[lane]);
}

}  // namespace

void CSoundKnnScorer::FindNeighbours(const std::vector<std::pair<int32_t, float>>& vector, size_t k,
                                     std::vector<float>& similarity, Neighbours& neighbours) const {
  float* const values = similarity.data();
  for (const auto& [term, termWeight] : vector) {
    const float weight = termWeight;  // a copy: the stores below cannot change it
    const SPosting* posting = m_postings.data() + m_offsets[static_cast<size_t>(term)];
    const SPosting* const end = m_postings.data() + m_offsets[static_cast<size_t>(term) + 1];
    for (; posting != end; ++posting) values[static_cast<size_t>(posting->document)] += weight * posting->weight;
  }
  Neighbours* const lists[] = {&neighbours};
  KeepNearest<1>(similarity.data(), similarity.size(), k, lists);
}

void CSoundKnnScorer::SearchRange(
    const std::vector<STermDocument>& documents, const std::vector<size_t>& positions, size_t first, size_t last,
    size_t k, Neighbours* lists,
    const std::function<void(size_t, const std::vector<std::pair<int32_t, float>>&)>& withVector) const {
  std::vector<float> similarity(FittedCount(), 0.0f);
  std::vector<std::pair<int32_t, float>> vector;
  for (size_t i = first; i < last; ++i) {
    vector = Vector(documents[positions[i]]);
    FindNeighbours(vector, k, similarity, lists[i - first]);
    if (withVector) withVector(i, vector);
  }
}

namespace {

// values[2d + j] += weights[j] times the posting's weight j, for every
// posting (document d) of [posting, end): two single-precision products and
// sums side by side, each rounded as the scalar ones are.
template <typename Posting>
void AddPairProducts(const float (&weights)[2], const Posting* posting, const Posting* const end, float* values) {
#if defined(__SSE2__)
  const __m128 factors = _mm_setr_ps(weights[0], weights[1], 0.0f, 0.0f);
  for (; posting != end; ++posting) {
    float* const at = values + 2 * static_cast<size_t>(posting->document);
    const __m128 products =
        _mm_mul_ps(factors, _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(posting->weights))));
    const __m128 sums = _mm_add_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))), products);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_castps_si128(sums));
  }
#else
  for (; posting != end; ++posting) {
    float* const at = values + 2 * static_cast<size_t>(posting->document);
    at[0] += weights[0] * posting->weights[0];
    at[1] += weights[1] * posting->weights[1];
  }
#endif
}

}  // namespace

CSoundKnnScorer::SPostingPairs CSoundKnnScorer::PairPostings(const CSoundKnnScorer& a, const CSoundKnnScorer& b) {
  // Both fits hold each term's postings in fitted-document order: merged,
  // a document holding the word under one fit only weighs 0 under the other.
  SPostingPairs pairs;
  const size_t terms = std::min(a.m_offsets.size(), b.m_offsets.size()) - 1;
  pairs.offsets.assign(terms + 1, 0);
  pairs.postings.reserve(std::max(a.m_postings.size(), b.m_postings.size()));
  for (size_t t = 0; t < terms; ++t) {
    size_t i = a.m_offsets[t];
    size_t j = b.m_offsets[t];
    const size_t endA = a.m_offsets[t + 1];
    const size_t endB = b.m_offsets[t + 1];
    while (i < endA || j < endB) {
      SPostingPair pair;
      if (j == endB || (i < endA && a.m_postings[i].document < b.m_postings[j].document)) {
        pair.document = a.m_postings[i].document;
        pair.weights[0] = a.m_postings[i++].weight;
      } else if (i == endA || b.m_postings[j].document < a.m_postings[i].document) {
        pair.document = b.m_postings[j].document;
        pair.weights[1] = b.m_postings[j++].weight;
      } else {
        pair.document = a.m_postings[i].document;
        pair.weights[0] = a.m_postings[i++].weight;
        pair.weights[1] = b.m_postings[j++].weight;
      }
      pairs.postings.push_back(pair);
    }
    pairs.offsets[t + 1] = pairs.postings.size();
  }
  return pairs;
}

void CSoundKnnScorer::SearchPairRange(const CSoundKnnScorer& other, const SPostingPairs& pairs,
                                      const std::vector<STermDocument>& documents,
                                      const std::vector<size_t>& positions, size_t first, size_t last, size_t k,
                                      Neighbours* lists, Neighbours* otherLists,
                                      const VectorPairAction& withVectors) const {
  // Each fitted document's two similarities side by side.
  std::vector<float> similarity(2 * FittedCount(), 0.0f);
  std::vector<std::pair<int32_t, float>> vector, otherVector;
  struct SQueryWord {
    int32_t term;
    float weights[2];
  };
  std::vector<SQueryWord> query;
  for (size_t i = first; i < last; ++i) {
    const STermDocument& document = documents[positions[i]];
    vector = Vector(document);
    otherVector = other.Vector(document);
    // Both vectors keep the document's order of words, each leaving some
    // out: walked together, each similarity is summed in the order of its
    // own search. A word a fit leaves out adds 0 (its weight times the
    // postings' 0) to that fit's similarities, which changes none of them.
    query.clear();
    size_t a = 0, b = 0;
    for (const auto& [term, count] : document.terms) {
      SQueryWord word{term, {0.0f, 0.0f}};
      const bool inA = a < vector.size() && vector[a].first == term;
      const bool inB = b < otherVector.size() && otherVector[b].first == term;
      if (inA) word.weights[0] = vector[a++].second;
      if (inB) word.weights[1] = otherVector[b++].second;
      if (inA || inB) query.push_back(word);
    }
    float* const values = similarity.data();
    for (const SQueryWord& word : query) {
      const auto t = static_cast<size_t>(word.term);
      AddPairProducts(word.weights, pairs.postings.data() + pairs.offsets[t],
                      pairs.postings.data() + pairs.offsets[t + 1], values);
    }
    Neighbours* const both[] = {&lists[i - first], &otherLists[i - first]};
    KeepNearest<2>(values, FittedCount(), k, both);
    if (withVectors) withVectors(i, vector, otherVector);
  }
}

std::pair<std::vector<std::vector<std::pair<float, int32_t>>>, std::vector<std::vector<std::pair<float, int32_t>>>>
CSoundKnnScorer::NearestUnderBoth(const CSoundKnnScorer& a, const CSoundKnnScorer& b,
                                  const std::vector<STermDocument>& documents, const std::vector<size_t>& scored,
                                  size_t k) {
  const SPostingPairs pairs = PairPostings(a, b);
  std::vector<Neighbours> listsA(scored.size()), listsB(scored.size());
  a.SearchPairRange(b, pairs, documents, scored, 0, scored.size(), k, listsA.data(), listsB.data(), nullptr);
  return {std::move(listsA), std::move(listsB)};
}
