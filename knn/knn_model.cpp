#include "knn/knn_model.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <cmath>
#include <system_error>
#include <thread>

#include "knn/knn_search.h"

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

CTermEntry& CTermIndex::Add(std::string_view word, uint64_t hash) {
  if (CTermEntry* const* found = m_index.Find(word, hash)) {
    ++(*found)->m_nCount;
    return **found;
  }
  auto& bucket = m_Buckets[BucketOf(word)];
  bucket.push_back(std::make_unique<CTermEntry>(std::string(word), 1));
  CTermEntry* entry = bucket.back().get();
  m_index.Insert(entry->m_strWord, hash, entry);
  ++m_nWords;
  return *entry;
}

const CTermEntry* CTermIndex::Find(std::string_view word, uint64_t hash) const {
  CTermEntry* const* found = m_index.Find(word, hash);
  return found == nullptr ? nullptr : *found;
}

// --- Document vector ---

void CDocumentVector::AddWord(std::string_view word) {
  // Segments are unique by word, so at most one matches.
  for (auto& term : m_lstTerms) {
    if (term.m_strWord == word) {
      ++term.m_nCount;
      return;
    }
  }
  m_lstTerms.emplace_back(std::string(word), 1);
}

void CDocumentVector::CopyFrom(const CDocumentVector& other) {
  m_strCategory = other.m_strCategory;
  m_fDistance = other.m_fDistance;
  m_lstTerms.reserve(m_lstTerms.size() + other.m_lstTerms.size());
  for (const auto& term : other.m_lstTerms) m_lstTerms.emplace_back(term.m_strWord, term.m_nCount);
}

void CDocumentVector::SortTerms() {
  if (m_lstTerms.size() < 2) return;
  CTermTree tree(m_lstTerms.size());
  for (auto& term : m_lstTerms) tree.Insert(term);  // a refused duplicate is simply not taken back
  std::vector<CTermEntry> sorted;
  sorted.reserve(m_lstTerms.size());
  for (CTermEntry* term : tree.InOrder()) sorted.push_back(std::move(*term));
  m_lstTerms = std::move(sorted);
}

void CDocumentVector::ComputeWeights(const CTermIndex& index, int32_t vectors, int32_t minimum) {
  const double n = static_cast<double>(vectors);
  std::erase_if(m_lstTerms, [&](CTermEntry& term) {
    const CTermEntry* entry = index.Find(term.m_strWord);
    if (entry == nullptr || entry->m_nCount < minimum) return true;
    const double weight = static_cast<double>(term.m_nCount) * std::log10(n / static_cast<double>(entry->m_nCount));
    term.m_fWeight = static_cast<float>(std::fabs(weight));
    return false;
  });
}

float CDocumentVector::Distance(const CDocumentVector& a, const CDocumentVector& b) {
  // The sum is a float, rounded after every addition; each addend is
  // computed in double from the two float weights.
  float sum = 0.0f;
  const auto add = [&sum](double addend) { sum = static_cast<float>(static_cast<double>(sum) + addend); };
  const auto square = [](float w) { return static_cast<double>(w) * static_cast<double>(w); };
  auto i = a.m_lstTerms.begin();
  auto j = b.m_lstTerms.begin();
  while (i != a.m_lstTerms.end() && j != b.m_lstTerms.end()) {
    const int32_t order = i->Compare(*j);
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
  for (; i != a.m_lstTerms.end(); ++i) add(square(i->m_fWeight));
  for (; j != b.m_lstTerms.end(); ++j) add(square(j->m_fWeight));
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

void CDocumentVector::DistanceTo(const CDocumentVector& other) { m_fDistance = Distance(*this, other); }

// --- Sorting tree ---

bool CTermTree::Insert(CTermEntry& item) {
  if (m_pRoot == nullptr) {
    m_nodes.emplace_back();
    m_pRoot = &m_nodes.back();
    m_pRoot->m_pItem = &item;
    return true;
  }
  CTermTreeNode* last = nullptr;
  int32_t order = 0;
  for (CTermTreeNode* node = m_pRoot; node != nullptr;) {
    order = node->m_pItem->Compare(item);
    if (order == 0) return false;
    last = node;
    node = order > 0 ? node->m_pLeft : node->m_pRight;
  }
  m_nodes.emplace_back();
  CTermTreeNode* x = &m_nodes.back();
  x->m_pItem = &item;
  x->m_pParent = last;
  if (order < 0) {
    last->m_pRight = x;
  } else {
    last->m_pLeft = x;
  }
  Rebalance(x);
  while (m_pRoot->m_pParent != nullptr) m_pRoot = m_pRoot->m_pParent;
  return true;
}

void CTermTree::Replace(CTermTreeNode* old, CTermTreeNode* by) {
  CTermTreeNode* parent = old->m_pParent;
  by->m_pParent = parent;
  if (parent == nullptr) return;
  if (parent->m_pLeft == old) {
    parent->m_pLeft = by;
  } else {
    parent->m_pRight = by;
  }
}

void CTermTree::Rebalance(CTermTreeNode* x) {
  const auto attach = [](CTermTreeNode* child, CTermTreeNode* parent) {
    if (child != nullptr) child->m_pParent = parent;
  };
  while (x->m_pParent != nullptr) {
    CTermTreeNode* p = x->m_pParent;
    const bool left = p->m_pLeft == x;
    if (p->m_nBalance == 0) {
      p->m_nBalance = left ? -1 : 1;
      x = p;
      continue;
    }
    if ((left && p->m_nBalance == 1) || (!left && p->m_nBalance == -1)) {
      p->m_nBalance = 0;
      return;
    }
    if (left) {
      if (x->m_nBalance != 1) {
        // Left-left: single right rotation.
        CTermTreeNode* inner = x->m_pRight;
        Replace(p, x);
        x->m_pRight = p;
        p->m_pParent = x;
        p->m_pLeft = inner;
        attach(inner, p);
        p->m_nBalance = 0;
        x->m_nBalance = 0;
      } else {
        // Left-right: double rotation around the inner grandchild.
        CTermTreeNode* g = x->m_pRight;
        CTermTreeNode* gLeft = g->m_pLeft;
        CTermTreeNode* gRight = g->m_pRight;
        Replace(p, g);
        g->m_pLeft = x;
        x->m_pParent = g;
        g->m_pRight = p;
        p->m_pParent = g;
        x->m_pRight = gLeft;
        attach(gLeft, x);
        p->m_pLeft = gRight;
        attach(gRight, p);
        p->m_nBalance = g->m_nBalance == -1 ? 1 : 0;
        x->m_nBalance = g->m_nBalance == 1 ? -1 : 0;
        g->m_nBalance = 0;
      }
    } else {
      if (x->m_nBalance != -1) {
        // Right-right: single left rotation.
        CTermTreeNode* inner = x->m_pLeft;
        Replace(p, x);
        x->m_pLeft = p;
        p->m_pParent = x;
        p->m_pRight = inner;
        attach(inner, p);
        p->m_nBalance = 0;
        x->m_nBalance = 0;
      } else {
        // Right-left: double rotation around the inner grandchild.
        CTermTreeNode* g = x->m_pLeft;
        CTermTreeNode* gLeft = g->m_pLeft;
        CTermTreeNode* gRight = g->m_pRight;
        Replace(p, g);
        g->m_pLeft = p;
        p->m_pParent = g;
        g->m_pRight = x;
        x->m_pParent = g;
        p->m_pRight = gLeft;
        attach(gLeft, p);
        x->m_pLeft = gRight;
        attach(gRight, x);
        p->m_nBalance = g->m_nBalance == 1 ? -1 : 0;
        x->m_nBalance = g->m_nBalance == -1 ? 1 : 0;
        g->m_nBalance = 0;
      }
    }
    return;
  }
}

std::vector<CTermEntry*> CTermTree::InOrder() const {
  std::vector<CTermEntry*> items;
  items.reserve(m_nodes.size());
  const CTermTreeNode* node = m_pRoot;
  while (node != nullptr && node->m_pLeft != nullptr) node = node->m_pLeft;
  while (node != nullptr) {
    items.push_back(node->m_pItem);
    if (node->m_pRight != nullptr) {
      node = node->m_pRight;
      while (node->m_pLeft != nullptr) node = node->m_pLeft;
    } else {
      // Up to the nearest ancestor whose left subtree holds the node.
      const CTermTreeNode* child = node;
      node = node->m_pParent;
      while (node != nullptr && node->m_pRight == child) {
        child = node;
        node = node->m_pParent;
      }
    }
  }
  return items;
}

int32_t CTermTree::Height() const {
  int32_t height = 0;
  for (const auto& node : m_nodes) {
    if (node.m_pLeft != nullptr || node.m_pRight != nullptr) continue;
    int32_t depth = 1;
    for (const CTermTreeNode* up = node.m_pParent; up != nullptr; up = up->m_pParent) ++depth;
    height = std::max(height, depth);
  }
  return height;
}

// --- Neighbour slots and vote ---

void InsertIntoSlots(std::vector<CScoredCategory>& slots, float distance, const std::string& category) {
  auto slot = slots.begin();
  for (; slot != slots.end(); ++slot) {
    if (slot->m_fValue == 0.0f) {
      slot->m_fValue = distance;
      slot->m_strCategory = category;
      return;
    }
    if (!(slot->m_fValue <= distance)) break;
  }
  if (slot == slots.end()) return;
  // The farther slots move down by one; the last one falls out.
  CScoredCategory carried(distance, category);
  for (; slot != slots.end(); ++slot) std::swap(*slot, carried);
}

std::string VoteOverSlots(const std::vector<CScoredCategory>& slots) {
  std::vector<CScoredCategory> tallies;
  for (const auto& slot : slots) {
    const auto it = std::find_if(tallies.begin(), tallies.end(),
                                 [&](const CScoredCategory& tally) { return tally.m_strCategory == slot.m_strCategory; });
    if (it != tallies.end()) {
      it->m_fValue = static_cast<float>(static_cast<double>(it->m_fValue) + 1.0);
    } else {
      tallies.emplace_back(1.0f, slot.m_strCategory);
    }
  }
  float best = 0.0f;
  std::string result;
  for (const auto& tally : tallies) {
    if (tally.m_fValue < best) continue;
    if (tally.m_fValue > best) {
      result = tally.m_strCategory;
      best = tally.m_fValue;
    } else {
      result += ';';
      result += tally.m_strCategory;
    }
  }
  if (result.find(';') != std::string::npos) result += ';';
  return result;
}

// --- Model ---

CKnnModel::CKnnModel() = default;
CKnnModel::~CKnnModel() = default;

std::unique_ptr<CKnnModel> CKnnModel::Clone() const {
  auto copy = std::make_unique<CKnnModel>();
  copy->m_Categories = m_Categories;
  copy->m_nK = m_nK;
  copy->m_nSeconds = m_nSeconds;
  copy->m_nMinutes = m_nMinutes;
  copy->m_nHours = m_nHours;
  copy->m_strDataset = m_strDataset;
  // Adding the words bucket by bucket in order keeps every bucket's order.
  for (const auto& bucket : m_TermIndex.m_Buckets) {
    for (const auto& entry : bucket) {
      CTermEntry& added = copy->m_TermIndex.Add(entry->m_strWord);
      added.m_nCount = entry->m_nCount;
      added.m_fWeight = entry->m_fWeight;
    }
  }
  copy->m_TermIndex.m_nWords = m_TermIndex.m_nWords;
  copy->m_lstNeighbours = m_lstNeighbours;
  copy->m_lstVectors.reserve(m_lstVectors.size());
  for (const auto& vector : m_lstVectors) {
    auto duplicate = std::make_unique<CDocumentVector>();
    duplicate->m_fDistance = vector->m_fDistance;
    duplicate->m_strCategory = vector->m_strCategory;
    duplicate->m_lstTerms = vector->m_lstTerms;
    copy->m_lstVectors.push_back(std::move(duplicate));
  }
  copy->m_bPlainSearch = m_bPlainSearch;
  return copy;
}

void CKnnModel::AddVector(std::unique_ptr<CDocumentVector> vector) {
  m_lstVectors.push_back(std::move(vector));
  m_bSearchStale = true;
}

void CKnnModel::ComputeWeights(int32_t minimum) {
  const auto vectors = static_cast<int32_t>(m_lstVectors.size());
  for (auto& vector : m_lstVectors) vector->ComputeWeights(m_TermIndex, vectors, minimum);
  m_bSearchStale = true;
}

void CKnnModel::InsertNeighbour(float distance, const std::string& category) {
  InsertIntoSlots(m_lstNeighbours, distance, category);
}

void CKnnModel::PrepareSearch() {
  if (!m_bSearchStale && m_pSearch && m_pSearch->size() == m_lstVectors.size()) return;
  if (!m_pSearch) m_pSearch = std::make_unique<CKnnSearchIndex>();
  m_pSearch->Build(m_lstVectors);
  m_bSearchStale = false;
}

void CKnnModel::FindNeighbours(CDocumentVector& test, int32_t k, int32_t minimum) {
  if (!m_bPlainSearch) {
    PrepareSearch();
    CKnnSearchScratch scratch;
    SearchIndexed(test, k, minimum, m_lstNeighbours, scratch);
    return;
  }
  m_lstNeighbours.clear();
  if (k > 0) m_lstNeighbours.resize(static_cast<size_t>(k));
  test.ComputeWeights(m_TermIndex, static_cast<int32_t>(m_lstVectors.size()), minimum);
  test.SortTerms();
  for (auto& vector : m_lstVectors) {
    vector->DistanceTo(test);
    InsertNeighbour(vector->m_fDistance, vector->m_strCategory);
  }
}

void CKnnModel::SearchIndexed(CDocumentVector& test, int32_t k, int32_t minimum, std::vector<CScoredCategory>& slots,
                              CKnnSearchScratch& scratch) const {
  slots.assign(k > 0 ? static_cast<size_t>(k) : 0, CScoredCategory());
  test.ComputeWeights(m_TermIndex, static_cast<int32_t>(m_lstVectors.size()), minimum);
  test.SortTerms();
  m_pSearch->Fill(m_lstVectors, test, slots, scratch);
}

std::vector<std::string> CKnnModel::FindNeighboursAndVote(std::vector<std::unique_ptr<CDocumentVector>>& tests,
                                                          int32_t k, int32_t minimum) {
  PrepareSearch();
  std::vector<std::string> votes(tests.size());
  if (tests.empty()) return votes;
  std::vector<CScoredCategory> lastSlots;
  // Worker w takes documents w, w + workers, ...; each writes only its own
  // documents' votes, and the last document's slots.
  std::mutex errorMutex;
  std::exception_ptr error;  // the first a worker met (running out of memory), thrown here after the join
  const auto work = [&](size_t first, size_t workers) {
    try {
      std::vector<CScoredCategory> slots;
      CKnnSearchScratch scratch;
      for (size_t i = first; i < tests.size(); i += workers) {
        SearchIndexed(*tests[i], k, minimum, slots, scratch);
        votes[i] = VoteOverSlots(slots);
        if (i + 1 == tests.size()) lastSlots = slots;
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(errorMutex);
      if (!error) error = std::current_exception();
    }
  };
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::thread> threads;
  size_t started = 1;  // worker 0 is this thread
  for (; started < std::min(workers, tests.size()); ++started) {
    try {
      threads.emplace_back(work, started, workers);
    } catch (const std::system_error&) {
      break;  // no more threads: the rest is done here
    }
  }
  if (started == std::min(workers, tests.size())) {
    work(0, workers);
  } else {
    // Fewer threads than planned: this thread takes every document the
    // missing workers would have taken.
    for (size_t w = 0; w < workers; ++w) {
      if (w == 0 || w >= started) work(w, workers);
    }
  }
  for (auto& thread : threads) thread.join();
  if (error) std::rethrow_exception(error);
  m_lstNeighbours = std::move(lastSlots);
  return votes;
}

void CKnnModel::StoreDistances(const CDocumentVector& test) {
  for (auto& vector : m_lstVectors) vector->DistanceTo(test);
}
