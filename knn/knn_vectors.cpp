// The documents of the faithful k-NN: their terms, shared word index,
// weights and the distance between two of them.
#include <algorithm>
#include <cmath>

#include "knn/knn_model.h"

int32_t CompareWords(std::string_view a, std::string_view b) {
  // char_traits<char>::compare orders bytes as unsigned char.
  const int result = a.compare(b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int32_t CTermEntry::Compare(const CTermEntry& other) const { return CompareWords(m_strWord, other.m_strWord); }

// --- Term index ---

size_t CTermIndex::BucketOf(std::string_view word) {
  if (word.empty()) return 0;
  const auto first = static_cast<unsigned char>(word.front());
  if (first >= 'a' && first <= 'z') return static_cast<size_t>(27 - (first - 'a'));
  if (first >= '0' && first <= '9') return 1;
  return 0;
}

uint32_t CTermIndex::IdOf(std::string_view word, uint64_t hash) {
  if (const uint32_t* found = m_index.Find(word, hash)) return *found;
  auto& bucket = m_Buckets[BucketOf(word)];
  bucket.push_back(std::make_unique<CTermEntry>(std::string(word), 0));
  CTermEntry* entry = bucket.back().get();
  const auto id = static_cast<uint32_t>(m_byId.size());
  m_index.Insert(entry->m_strWord, hash, id);
  m_byId.push_back(entry);
  ++m_nWords;
  return id;
}

const CTermEntry* CTermIndex::Find(std::string_view word, uint64_t hash) const {
  const uint32_t* found = m_index.Find(word, hash);
  return found == nullptr ? nullptr : m_byId[*found];
}

void CTermIndex::CopyFrom(const CTermIndex& other) {
  // Adding the words in id order gives them the same ids and keeps every
  // bucket's order, which is the order of first appearance too.
  for (const CTermEntry* entry : other.m_byId) {
    CTermEntry& added = Add(entry->m_strWord);
    added.m_nCount = entry->m_nCount;
    added.m_fWeight = entry->m_fWeight;
  }
  m_nWords = other.m_nWords;
  m_rank = other.m_rank;
}

void CTermIndex::UpdateOrder() {
  if (OrderCurrent()) return;
  std::vector<uint32_t> ids(m_byId.size());
  for (uint32_t id = 0; id < ids.size(); ++id) ids[id] = id;
  std::sort(ids.begin(), ids.end(),
            [&](uint32_t a, uint32_t b) { return CompareWords(m_byId[a]->m_strWord, m_byId[b]->m_strWord) < 0; });
  m_rank.assign(ids.size(), 0);
  for (uint32_t place = 0; place < ids.size(); ++place) m_rank[ids[place]] = place;
}

// --- Term list ---

const std::vector<SSegment>& CTermList::Segments() const {
  static const std::vector<SSegment> kNone;
  return m_pBlock != nullptr ? m_pBlock->segments : kNone;
}

CTermList::SBlock& CTermList::MutableBlock() {
  if (m_pBlock == nullptr) {
    m_pBlock = std::make_shared<SBlock>();
  } else if (m_pBlock.use_count() > 1) {
    m_pBlock = std::make_shared<SBlock>(*m_pBlock);
  }
  return *m_pBlock;
}

std::vector<SSegment>& CTermList::MutableSegments() { return MutableBlock().segments; }

std::vector<SSegment>& CTermList::SegmentsOfEveryCopy() {
  if (m_pBlock == nullptr) m_pBlock = std::make_shared<SBlock>();
  return m_pBlock->segments;
}

void CTermList::Unshare() {
  if (m_pBlock != nullptr && m_pBlock.use_count() > 1) m_pBlock = std::make_shared<SBlock>(*m_pBlock);
}

void CTermList::UseIndex(const CTermIndex* index) {
  if (index == m_pIndex) return;
  if (index == nullptr) return OwnWords();
  const std::vector<SSegment>& segments = Segments();
  std::vector<uint32_t> ids;
  ids.reserve(segments.size());
  for (const auto& segment : segments) {
    const uint32_t* id = index->FindId(Word(segment));
    if (id == nullptr) return;  // a word the index does not hold: the list keeps its words
    ids.push_back(*id);
  }
  if (!ids.empty()) {
    SBlock& block = MutableBlock();
    for (size_t i = 0; i < ids.size(); ++i) block.segments[i].m_nWord = ids[i];
    block.words = {};
  }
  m_pIndex = index;
}

void CTermList::OwnWords() {
  if (m_pIndex == nullptr) return;
  if (m_pBlock != nullptr) {
    std::vector<std::string> words;
    words.reserve(m_pBlock->segments.size());
    SBlock& block = MutableBlock();
    for (auto& segment : block.segments) {
      words.push_back(m_pIndex->Entry(segment.m_nWord).m_strWord);
      segment.m_nWord = static_cast<uint32_t>(words.size() - 1);
    }
    block.words = std::move(words);
  }
  m_pIndex = nullptr;
}

void CTermList::emplace_back(std::string_view word, int32_t count) {
  if (m_pIndex != nullptr) {
    if (const uint32_t* id = m_pIndex->FindId(word)) {
      MutableSegments().push_back({*id, count, 0.0f});
      return;
    }
    OwnWords();  // a word the index does not hold
  }
  SBlock& block = MutableBlock();
  block.words.emplace_back(word);
  block.segments.push_back({static_cast<uint32_t>(block.words.size() - 1), count, 0.0f});
}

void CTermList::push_back(ConstRef term) {
  emplace_back(term.m_strWord, term.m_nCount);
  MutableSegments().back().m_fWeight = term.m_fWeight;
}

// --- Document vector ---

void CDocumentVector::AddWord(std::string_view word) {
  // Segments are unique by word, so at most one matches.
  for (auto& segment : m_lstTerms.MutableSegments()) {
    if (m_lstTerms.Word(segment) == word) {
      ++segment.m_nCount;
      return;
    }
  }
  m_lstTerms.emplace_back(word, 1);
}

void CDocumentVector::CopyFrom(const CDocumentVector& other) {
  m_strCategory = other.m_strCategory;
  m_fDistance = other.m_fDistance;
  m_nDocument = other.m_nDocument;
  const auto& from = other.m_lstTerms.Segments();
  if (m_lstTerms.empty() && std::all_of(from.begin(), from.end(), [](const SSegment& s) { return s.m_fWeight == 0.0f; })) {
    m_lstTerms = other.m_lstTerms;  // the same segments: shared until one of the two changes
    return;
  }
  m_lstTerms.reserve(m_lstTerms.size() + from.size());
  for (const auto& term : other.m_lstTerms) m_lstTerms.emplace_back(term.m_strWord, term.m_nCount);
}

namespace {

// Compares two segments of one list by their words.
struct SCompareSegments {
  const CTermList* list;
  int32_t operator()(const SSegment& a, const SSegment& b) const {
    return CompareWords(list->Word(a), list->Word(b));
  }
};

// SortTerms on the segments of `list`.
void SortSegments(const CTermList& list, std::vector<SSegment>& segments) {
  if (segments.size() < 2) return;
  const CTermIndex* index = list.Index();
  if (index != nullptr && index->OrderCurrent()) {
    // Ranks order the words as the tree would; a stable sort keeps the first
    // of equal words in front, and only that one stays.
    std::stable_sort(segments.begin(), segments.end(), [index](const SSegment& a, const SSegment& b) {
      return index->Rank(a.m_nWord) < index->Rank(b.m_nWord);
    });
    segments.erase(std::unique(segments.begin(), segments.end(),
                               [](const SSegment& a, const SSegment& b) { return a.m_nWord == b.m_nWord; }),
                   segments.end());
    // An exact copy: a sorted list keeps no spare capacity.
    if (segments.capacity() > segments.size()) segments = std::vector<SSegment>(segments.begin(), segments.end());
    return;
  }
  CBalancedTree<SSegment, SCompareSegments> tree(segments.size(), SCompareSegments{&list});
  for (auto& segment : segments) tree.Insert(segment);  // a refused duplicate is simply not taken back
  const std::vector<SSegment*> order = tree.InOrder();
  std::vector<SSegment> sorted;
  sorted.reserve(order.size());
  for (const SSegment* segment : order) sorted.push_back(*segment);
  segments = std::move(sorted);
}

// ComputeWeights on the segments of `list`.
void WeightSegments(const CTermList& list, std::vector<SSegment>& segments, const CTermIndex& index,
                    int32_t vectors, int32_t minimum) {
  const double n = static_cast<double>(vectors);
  const bool byId = list.Index() == &index;
  std::erase_if(segments, [&](SSegment& segment) {
    const CTermEntry* entry = byId ? &index.Entry(segment.m_nWord) : index.Find(list.Word(segment));
    if (entry == nullptr || entry->m_nCount < minimum) return true;
    const double weight = static_cast<double>(segment.m_nCount) * std::log10(n / static_cast<double>(entry->m_nCount));
    segment.m_fWeight = static_cast<float>(std::fabs(weight));
    return false;
  });
}

// What weighting needs of every word of an index, by id: its count and
// log10(N / count), the same double the weighting of each segment computes.
struct SWordWeighting {
  int32_t count = 0;
  double logRatio = 0.0;
};

std::vector<SWordWeighting> WordWeightings(const CTermIndex& index, int32_t vectors) {
  const double n = static_cast<double>(vectors);
  std::vector<SWordWeighting> words(index.Size());
  for (uint32_t id = 0; id < words.size(); ++id) {
    const int32_t count = index.Entry(id).m_nCount;
    words[id] = {count, std::log10(n / static_cast<double>(count))};
  }
  return words;
}

// WeightSegments for segments whose words are ids of the index `words` was made from.
void WeightSegmentsById(std::vector<SSegment>& segments, const std::vector<SWordWeighting>& words, int32_t minimum) {
  std::erase_if(segments, [&](SSegment& segment) {
    const SWordWeighting& word = words[segment.m_nWord];
    if (word.count < minimum) return true;
    segment.m_fWeight = static_cast<float>(std::fabs(static_cast<double>(segment.m_nCount) * word.logRatio));
    return false;
  });
}

}  // namespace

void CDocumentVector::SortTerms() {
  if (m_lstTerms.size() < 2) return;
  SortSegments(m_lstTerms, m_lstTerms.MutableSegments());
}

void CDocumentVector::ComputeWeights(const CTermIndex& index, int32_t vectors, int32_t minimum) {
  if (m_lstTerms.empty()) return;
  WeightSegments(m_lstTerms, m_lstTerms.MutableSegments(), index, vectors, minimum);
}

float CDocumentVector::Distance(const CDocumentVector& a, const CDocumentVector& b) {
  // The sum is a float, rounded after every addition; each addend is
  // computed in double from the two float weights.
  float sum = 0.0f;
  const auto add = [&sum](double addend) { sum = static_cast<float>(static_cast<double>(sum) + addend); };
  const auto square = [](float w) { return static_cast<double>(w) * static_cast<double>(w); };
  const CTermList& la = a.m_lstTerms;
  const CTermList& lb = b.m_lstTerms;
  const CTermIndex* index = la.Index();
  // Words of one index in current order compare by rank.
  const bool byRank = index != nullptr && index == lb.Index() && index->OrderCurrent();
  const auto compare = [&](const SSegment& x, const SSegment& y) -> int32_t {
    if (byRank) {
      const uint32_t rx = index->Rank(x.m_nWord);
      const uint32_t ry = index->Rank(y.m_nWord);
      return rx < ry ? -1 : (rx > ry ? 1 : 0);
    }
    return CompareWords(la.Word(x), lb.Word(y));
  };
  auto i = la.Segments().begin();
  auto j = lb.Segments().begin();
  const auto iEnd = la.Segments().end();
  const auto jEnd = lb.Segments().end();
  while (i != iEnd && j != jEnd) {
    const int32_t order = compare(*i, *j);
    if (order < 0) {
      add(square(i->m_fWeight));
      ++i;
    } else if (order > 0) {
      add(square(j->m_fWeight));
      ++j;
    } else {
      const double difference = static_cast<double>(i->m_fWeight) - static_cast<double>(j->m_fWeight);
      add(difference * difference);
      ++i;
      ++j;
    }
  }
  for (; i != iEnd; ++i) add(square(i->m_fWeight));
  for (; j != jEnd; ++j) add(square(j->m_fWeight));
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

void CDocumentVector::DistanceTo(const CDocumentVector& other) { m_fDistance = Distance(*this, other); }

// --- Weights and order of the model's vectors ---

void CKnnModel::ComputeWeights(int32_t minimum) {
  const auto vectors = static_cast<int32_t>(m_lstVectors.size());
  m_TermIndex.UpdateOrder();
  const std::vector<SWordWeighting> words = WordWeightings(m_TermIndex, vectors);
  // Vectors that share their segments (one document's categories, next to
  // each other) are weighted once.
  for (size_t v = 0; v < m_lstVectors.size(); ++v) {
    CTermList& terms = m_lstVectors[v]->m_lstTerms;
    if (terms.empty() || (v > 0 && terms.Shares(m_lstVectors[v - 1]->m_lstTerms))) continue;
    if (terms.Index() == &m_TermIndex) {
      WeightSegmentsById(terms.SegmentsOfEveryCopy(), words, minimum);
    } else {
      WeightSegments(terms, terms.SegmentsOfEveryCopy(), m_TermIndex, vectors, minimum);
    }
  }
  m_bSearchStale = true;
}

void CKnnModel::SortNewVectors(size_t first) {
  m_TermIndex.UpdateOrder();
  for (size_t v = first; v < m_lstVectors.size(); ++v) {
    CTermList& terms = m_lstVectors[v]->m_lstTerms;
    if (terms.size() < 2 || (v > first && terms.Shares(m_lstVectors[v - 1]->m_lstTerms))) continue;
    SortSegments(terms, terms.SegmentsOfEveryCopy());
  }
  m_bSearchStale = true;
}
