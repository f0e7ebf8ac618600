#include "bayes/bayes_model.h"

#include <algorithm>

void CWordEntry::AddOccurrence(std::string_view category, int32_t categoryIndex) {
  for (auto& occurrence : m_lstOccurrences) {
    if (occurrence.m_strCategory == category) {
      ++occurrence.m_nCount;
      return;
    }
  }
  m_lstOccurrences.emplace_back(std::string(category), categoryIndex);
}

float CWordEntry::GetProbability(std::string_view category) const {
  for (const auto& occurrence : m_lstOccurrences) {
    if (occurrence.m_strCategory == category) return occurrence.m_fProbability;
  }
  return 0.0f;
}

int32_t CWordEntry::TotalCount() const {
  int32_t total = 0;
  for (const auto& occurrence : m_lstOccurrences) total += occurrence.m_nCount;
  return total;
}

size_t CWordDictionary::BucketOf(std::string_view word) {
  if (word.empty()) return 27;
  const auto first = static_cast<unsigned char>(word.front());
  if (first >= 'a' && first <= 'z') return static_cast<size_t>(first - 'a');
  if (first >= '0' && first <= '9') return 26;
  return 27;
}

CWordEntry* CWordDictionary::AddOccurrences(std::string_view word, uint64_t hash) {
  if (CWordEntry* const* found = m_index.Find(word, hash)) return *found;
  auto& bucket = m_Buckets[BucketOf(word)];
  bucket.push_back(std::make_unique<CWordEntry>(std::string(word)));
  CWordEntry* entry = bucket.back().get();
  m_index.Insert(entry->m_strWord, hash, entry);
  entry->m_nOrdinal = static_cast<int32_t>(m_byOrdinal.size());
  m_byOrdinal.push_back(entry);
  ++m_nWords;
  return entry;
}

void CWordDictionary::AddWord(std::string_view word, std::string_view category, int32_t categoryIndex) {
  AddOccurrences(word, HashWord(word))->AddOccurrence(category, categoryIndex);
}

const CWordEntry* CWordDictionary::Find(std::string_view word, uint64_t hash) const {
  CWordEntry* const* found = m_index.Find(word, hash);
  return found == nullptr ? nullptr : *found;
}

void CWordDictionary::CountOccurrences(const CWordEntry& entry, const std::vector<int32_t>& categories) {
  for (const int32_t category : categories) m_pending.push_back({entry.m_nOrdinal, category});
}

void CWordDictionary::FlushCounts(const CCategoryList& names) {
  if (m_pending.empty()) return;
  // Group the noted occurrences by entry, keeping reading order within each
  // entry (a counting sort), so that every entry is visited once.
  std::vector<int32_t> start(m_byOrdinal.size() + 1, 0);
  for (const auto& p : m_pending) ++start[static_cast<size_t>(p.ordinal) + 1];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<int32_t> grouped(m_pending.size());
  {
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    for (const auto& p : m_pending) grouped[static_cast<size_t>(next[static_cast<size_t>(p.ordinal)]++)] = p.category;
  }
  m_pending.clear();
  m_pending.shrink_to_fit();  // a deque gives its blocks back

  // Per category: the entry that last used the slot, and its record there.
  std::vector<int32_t> stamp(names.size(), -1);
  std::vector<int32_t> recordOf(names.size(), 0);
  for (size_t ordinal = 0; ordinal + 1 < start.size(); ++ordinal) {
    const auto from = static_cast<size_t>(start[ordinal]);
    const auto to = static_cast<size_t>(start[ordinal + 1]);
    if (from == to) continue;
    CWordEntry& entry = *m_byOrdinal[ordinal];
    const auto mark = static_cast<int32_t>(ordinal);
    for (size_t r = 0; r < entry.m_lstOccurrences.size(); ++r) {
      const int32_t c = entry.m_lstOccurrences[r].m_nCategory;
      if (c >= 0 && stamp[static_cast<size_t>(c)] != mark) {
        stamp[static_cast<size_t>(c)] = mark;
        recordOf[static_cast<size_t>(c)] = static_cast<int32_t>(r);
      }
    }
    for (size_t i = from; i < to; ++i) {
      const auto c = static_cast<size_t>(grouped[i]);
      if (stamp[c] == mark) {
        ++entry.m_lstOccurrences[static_cast<size_t>(recordOf[c])].m_nCount;
      } else {
        stamp[c] = mark;
        recordOf[c] = static_cast<int32_t>(entry.m_lstOccurrences.size());
        entry.m_lstOccurrences.emplace_back(names.m_lstCategories[c].m_strName, grouped[i]);
      }
    }
  }
}

void CWordDictionary::Prune(int32_t minimum) {
  // Keeps the survivors in their order and builds the word index afresh:
  // cheaper than erasing the many rare words one by one.
  m_index.Clear();
  for (auto& bucket : m_Buckets) {
    size_t kept = 0;
    for (auto& entry : bucket) {
      if (entry->TotalCount() >= minimum) {
        m_index.Insert(entry->m_strWord, entry.get());
        bucket[kept++] = std::move(entry);
      } else {
        m_byOrdinal[static_cast<size_t>(entry->m_nOrdinal)] = nullptr;
        --m_nWords;
      }
    }
    bucket.resize(kept);
  }
}

void CWordDictionary::CountDistinctWords(CCategoryList& categories) const {
  ForEachEntry([&](const CWordEntry& entry) {
    for (const auto& occurrence : entry.m_lstOccurrences) {
      if (occurrence.m_nCategory < 0) continue;
      ++categories.m_lstCategories[static_cast<size_t>(occurrence.m_nCategory)].m_nDistinctWords;
    }
  });
}

void CWordDictionary::ComputeProbabilities(const CCategoryList& categories) {
  for (auto& bucket : m_Buckets) {
    for (auto& entry : bucket) {
      for (auto& occurrence : entry->m_lstOccurrences) {
        const int32_t distinct =
            occurrence.m_nCategory < 0
                ? 0
                : categories.m_lstCategories[static_cast<size_t>(occurrence.m_nCategory)].m_nDistinctWords;
        const int32_t numerator = occurrence.m_nCount + 1;
        const int32_t denominator = distinct + m_nWords;
        occurrence.m_fProbability = static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
      }
    }
  }
}

void CWordDictionary::Clear() {
  for (auto& bucket : m_Buckets) bucket.clear();
  m_index.Clear();
  m_byOrdinal.clear();
  m_pending.clear();
  m_nWords = 0;
}

void CBayesModel::AddWord(std::string_view word, std::string_view category) {
  // The passes only count words for listed categories; an unlisted one gets
  // position -1, which the stages treat as a category without records.
  const int32_t index = m_Categories.IndexOf(category);
  m_Dictionary.AddWord(word, category, index);
  m_bScoringTableReady = false;
}

void CBayesModel::AddWordForCategories(std::string_view word, uint64_t hash, const std::vector<int32_t>& categories) {
  if (categories.empty()) return;
  m_Dictionary.CountOccurrences(*m_Dictionary.AddOccurrences(word, hash), categories);
  m_bScoringTableReady = false;
}

void CBayesModel::ComputeWordProbabilities() {
  m_Dictionary.ComputeProbabilities(m_Categories);
  m_vecDefaults.clear();
  for (const auto& record : m_Categories.m_lstCategories) m_vecDefaults.push_back(record.m_fDefault);
  m_vecFactors = m_vecDefaults;
  m_vecFactorTable.clear();
  const size_t width = m_vecDefaults.size();
  constexpr size_t kMaxTableCells = size_t{4} << 20;  // 16 MiB of factors at most
  const bool table = width > 0 && static_cast<size_t>(m_Dictionary.m_nWords) <= kMaxTableCells / width;
  int32_t row = 0;
  for (auto& bucket : m_Dictionary.m_Buckets) {
    for (auto& entry : bucket) {
      entry->m_nScoringRow = -1;
      if (!table) continue;
      entry->m_nScoringRow = row++;
      // The first record of a category gives its probability; a probability
      // of exactly 0 (or no record) leaves the default.
      const size_t at = m_vecFactorTable.size();
      m_vecFactorTable.insert(m_vecFactorTable.end(), m_vecDefaults.begin(), m_vecDefaults.end());
      for (auto it = entry->m_lstOccurrences.rbegin(); it != entry->m_lstOccurrences.rend(); ++it) {
        if (it->m_nCategory < 0) continue;
        const auto c = static_cast<size_t>(it->m_nCategory);
        m_vecFactorTable[at + c] = it->m_fProbability != 0.0f ? it->m_fProbability : m_vecDefaults[c];
      }
    }
  }
  m_bScoringTableReady = true;
}

namespace {

// Each product in double, from the probability times 1000, stored once as a
// float. Built also for AVX2, chosen at run time where the processor has it:
// the same operations on more lanes, so the results are the same.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void MultiplyScores(float* __restrict scores, const float* __restrict factors, size_t n) {
  for (size_t c = 0; c < n; ++c) {
    scores[c] = static_cast<float>(static_cast<double>(factors[c]) * 1000.0 * static_cast<double>(scores[c]));
  }
}

}  // namespace

void CBayesModel::ResetScores() {
  m_Categories.ResetScores();
  m_bScoresPending = false;
}

void CBayesModel::ScoreWord(std::string_view word, uint64_t hash) {
  const CWordEntry* entry = m_Dictionary.Find(word, hash);
  if (entry == nullptr) return;
  auto& records = m_Categories.m_lstCategories;
  if (m_bScoringTableReady && !m_bReferenceScoring && m_vecDefaults.size() == records.size()) {
    const size_t n = records.size();
    if (!m_bScoresPending) {
      m_vecScores.resize(n);
      for (size_t c = 0; c < n; ++c) m_vecScores[c] = records[c].m_fScore;
      m_bScoresPending = true;
    }
    if (entry->m_nScoringRow >= 0) {
      MultiplyScores(m_vecScores.data(), m_vecFactorTable.data() + static_cast<size_t>(entry->m_nScoringRow) * n, n);
      return;
    }
    // The word's probability where it occurred (the first record of a
    // category counts, and a probability of exactly 0 leaves the default).
    float* factors = m_vecFactors.data();
    for (auto it = entry->m_lstOccurrences.rbegin(); it != entry->m_lstOccurrences.rend(); ++it) {
      if (it->m_nCategory < 0) continue;
      const auto c = static_cast<size_t>(it->m_nCategory);
      factors[c] = it->m_fProbability != 0.0f ? it->m_fProbability : m_vecDefaults[c];
    }
    MultiplyScores(m_vecScores.data(), factors, n);
    for (const auto& occurrence : entry->m_lstOccurrences) {
      if (occurrence.m_nCategory >= 0) {
        const auto c = static_cast<size_t>(occurrence.m_nCategory);
        factors[c] = m_vecDefaults[c];
      }
    }
    return;
  }
  for (auto& record : records) {
    float p = entry->GetProbability(record.m_strName);
    if (p == 0.0f) p = record.m_fDefault;
    record.m_fScore = static_cast<float>(static_cast<double>(p) * 1000.0 * static_cast<double>(record.m_fScore));
  }
}

std::string CBayesModel::Decide() {
  if (m_bScoresPending) {
    auto& records = m_Categories.m_lstCategories;
    for (size_t c = 0; c < records.size(); ++c) records[c].m_fScore = m_vecScores[c];
    m_bScoresPending = false;
  }
  return m_Categories.Decide();
}

void CBayesModel::ClearLearned() {
  m_Categories = CCategoryList();
  m_Dictionary.Clear();
  m_bScoringTableReady = false;
  m_bScoresPending = false;
  m_vecFactorTable.clear();
}
