#include <algorithm>

#include "knn/sound_knn.h"

// The search for the nearest fitted documents: sparse dot products through
// the inverted index, then the k best.

namespace {

// The strict order of neighbours: higher similarity, then the earlier document.
struct SNearer {
  bool operator()(const std::pair<float, int32_t>& a, const std::pair<float, int32_t>& b) const {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  }
};
constexpr SNearer Nearer;

// Documents whose similarities are passed over together when none reaches the bar.
constexpr size_t kBlock = 16;

// Offers document d at `value` (above `bar`) to the k nearest kept in the
// heap `neighbours` (its top the farthest kept) and raises the bar once k
// are kept. Documents come in increasing order, so a later one at an equal
// similarity never displaces a kept one.
void Keep(float value, size_t d, size_t k, float& bar, std::vector<std::pair<float, int32_t>>& neighbours) {
  if (neighbours.size() < k) {
    neighbours.emplace_back(value, static_cast<int32_t>(d));
    std::push_heap(neighbours.begin(), neighbours.end(), Nearer);
  } else {
    std::pop_heap(neighbours.begin(), neighbours.end(), Nearer);
    neighbours.back() = {value, static_cast<int32_t>(d)};
    std::push_heap(neighbours.begin(), neighbours.end(), Nearer);
  }
  if (neighbours.size() == k) bar = neighbours.front().first;
}

}  // namespace

void CSoundKnnScorer::FindNeighbours(const std::vector<std::pair<int32_t, float>>& vector, size_t k,
                                     std::vector<float>& similarity, Neighbours& neighbours) const {
  for (const auto& [term, weight] : vector) {
    const SPosting* posting = m_postings.data() + m_offsets[static_cast<size_t>(term)];
    const SPosting* const end = m_postings.data() + m_offsets[static_cast<size_t>(term) + 1];
    for (; posting != end; ++posting) similarity[static_cast<size_t>(posting->document)] += weight * posting->weight;
  }
  // Every weight is positive: the documents sharing a word with this
  // one are exactly those with a similarity above 0. The k nearest of
  // them are kept in a heap whose top is the farthest kept; documents
  // come in increasing order, so a later one at an equal similarity
  // never displaces a kept one. One comparison per document: with the
  // heap full, its farthest is above 0 too.
  neighbours.clear();
  float bar = 0.0f;  // what a document must pass to be kept
  const size_t count = k == 0 ? 0 : similarity.size();
  const float* const values = similarity.data();
  for (size_t d = 0; d < count; ++d) {
    // Most documents fall short of the bar: a block of them at a time is
    // passed over when none of it passes.
    if (d % kBlock == 0 && d + kBlock <= count) {
      int passes = 0;
      for (size_t j = 0; j < kBlock; ++j) passes |= values[d + j] > bar ? 1 : 0;
      if (passes == 0) {
        d += kBlock - 1;
        continue;
      }
    }
    if (values[d] > bar) Keep(values[d], d, k, bar, neighbours);
  }
  std::fill(similarity.begin(), similarity.end(), 0.0f);
  std::sort_heap(neighbours.begin(), neighbours.end(), Nearer);
}


void CSoundKnnScorer::SearchRange(
    const std::vector<STermDocument>& documents, const std::vector<size_t>& positions, size_t first, size_t last,
    size_t k, Neighbours* lists,
    const std::function<void(size_t, const std::vector<std::pair<int32_t, float>>&)>& withVector) const {
  std::vector<float> similarity(m_labels.size(), 0.0f);
  std::vector<std::pair<int32_t, float>> vector;
  for (size_t i = first; i < last; ++i) {
    vector = Vector(documents[positions[i]]);
    FindNeighbours(vector, k, similarity, lists[i - first]);
    if (withVector) withVector(i, vector);
  }
}
