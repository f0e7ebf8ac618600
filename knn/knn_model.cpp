#include "knn/knn_model.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <cmath>
#include <system_error>
#include <thread>

#include "knn/knn_search.h"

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
  copy->m_TermIndex.CopyFrom(m_TermIndex);
  copy->m_lstNeighbours = m_lstNeighbours;
  copy->m_lstVectors.reserve(m_lstVectors.size());
  for (size_t v = 0; v < m_lstVectors.size(); ++v) {
    const CDocumentVector* vector = m_lstVectors[v].get();
    auto duplicate = std::make_unique<CDocumentVector>();
    duplicate->m_fDistance = vector->m_fDistance;
    duplicate->m_nDocument = vector->m_nDocument;
    duplicate->m_strCategory = vector->m_strCategory;
    // Vectors that share their segments share them in the copy too, never
    // with this model's.
    if (v > 0 && vector->m_lstTerms.Shares(m_lstVectors[v - 1]->m_lstTerms)) {
      duplicate->m_lstTerms = copy->m_lstVectors.back()->m_lstTerms;
    } else {
      duplicate->m_lstTerms = vector->m_lstTerms;
      duplicate->m_lstTerms.Unshare();
    }
    // Words of this model's index become words of the copy's, with the same ids.
    if (vector->m_lstTerms.Index() == &m_TermIndex) duplicate->m_lstTerms.RebindIndex(&copy->m_TermIndex);
    copy->m_lstVectors.push_back(std::move(duplicate));
  }
  copy->m_bPlainSearch = m_bPlainSearch;
  return copy;
}

void CKnnModel::AddVector(std::unique_ptr<CDocumentVector> vector) {
  m_lstVectors.push_back(std::move(vector));
  m_bSearchStale = true;
}

void CKnnModel::InsertNeighbour(float distance, const std::string& category) {
  InsertIntoSlots(m_lstNeighbours, distance, category);
}

void CKnnModel::PrepareSearch() {
  m_TermIndex.UpdateOrder();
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
  // The workers take the documents one after the other from a shared
  // counter, so that a worker slowed down by the rest of the machine takes
  // fewer; each writes only its own documents' votes, and the last
  // document's slots.
  std::atomic<size_t> next{0};
  std::mutex errorMutex;
  std::exception_ptr error;  // the first a worker met (running out of memory), thrown here after the join
  const auto work = [&]() {
    try {
      std::vector<CScoredCategory> slots;
      CKnnSearchScratch scratch;
      for (size_t i = next++; i < tests.size(); i = next++) {
        SearchIndexed(*tests[i], k, minimum, slots, scratch);
        votes[i] = VoteOverSlots(slots);
        if (i + 1 == tests.size()) lastSlots = slots;
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(errorMutex);
      if (!error) error = std::current_exception();
    }
  };
  const size_t workers = std::min(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8), tests.size());
  std::vector<std::thread> threads;
  for (size_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads: the rest is done here
    }
  }
  work();  // this thread is a worker too, and takes whatever is left
  for (auto& thread : threads) thread.join();
  if (error) std::rethrow_exception(error);
  m_lstNeighbours = std::move(lastSlots);
  return votes;
}

void CKnnModel::StoreDistances(const CDocumentVector& test) {
  for (auto& vector : m_lstVectors) vector->DistanceTo(test);
}
