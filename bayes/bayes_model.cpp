/*
 * Implements the naive Bayes dictionary and model: training counts each word's occurrences per
 * category in its entry's records, pruning drops rare words, and the probabilities become (count +
 * 1) / (distinct words of the category + dictionary words). ComputeWordProbabilities then lays
 * every word's factors out either as a sparse run in one flat list or as a dense row, and copies
 * each run into the word index. Scoring multiplies running scores held in one array, and Decide
 * copies them back into the category records. AddWord and ClearLearned mark the table stale, so
 * scoring takes the slower record walk until ComputeWordProbabilities runs again.
 */
#include "bayes/bayes_model.h"

#include <algorithm>

// A listed category (index 0 or more) goes through CountIn. Every unlisted category shares the
// index -1, so its records can only be told apart by name.
void CWordEntry::AddOccurrence(std::string_view category, int32_t categoryIndex) {
  if (categoryIndex >= 0) {
    CountIn(categoryIndex, category);
    return;
  }
  // A category outside the list: its records are found by name.
  ++m_nTotal;
  for (auto& occurrence : m_lstOccurrences) {
    if (occurrence.m_nCategory < 0 && occurrence.m_strCategory == category) {
      ++occurrence.m_nCount;
      return;
    }
  }
  m_lstOccurrences.emplace_back(category, categoryIndex);
}

// Walks the records comparing name contents, and the first match wins. The 0.0 for an absent
// category is what ScoreWord replaces with the category's default.
float CWordEntry::GetProbability(std::string_view category) const {
  for (const auto& occurrence : m_lstOccurrences) {
    if (occurrence.m_strCategory == category) return occurrence.m_fProbability;
  }
  return 0.0f;
}

// Finds the category's record by a linear walk until the word has more than 8 records, then
// through m_vecRecordOf. A negative index cast to size_t is huge, so it is never indexed and is
// always walked by position.
void CWordEntry::CountIn(int32_t categoryIndex, std::string_view category) {
  constexpr size_t kIndexFrom = 8;      // records a walk may look through
  constexpr size_t kIndexed = 1 << 12;  // category positions the index covers
  const auto at = static_cast<size_t>(categoryIndex);
  ++m_nTotal;
  if (m_bIndexed && at < kIndexed) {
    // Zero-filled slots mean "no record yet".
    if (at >= m_vecRecordOf.size()) m_vecRecordOf.resize(at + 1, 0);
    int32_t& record = m_vecRecordOf[at];
    if (record != 0) {
      ++m_lstOccurrences[static_cast<size_t>(record - 1)].m_nCount;
      return;
    }
    m_lstOccurrences.emplace_back(category, categoryIndex);
    // Stores the position plus 1 after the emplace, so 0 stays free to mean none.
    record = static_cast<int32_t>(m_lstOccurrences.size());
    return;
  }
  for (auto& occurrence : m_lstOccurrences) {
    if (occurrence.m_nCategory == categoryIndex) {
      ++occurrence.m_nCount;
      return;
    }
  }
  m_lstOccurrences.emplace_back(category, categoryIndex);
  // Adding the ninth record turns the index on. The rebuild covers all nine records at once,
  // keeping the first record per position and skipping positions of 4096 or more.
  if (!m_bIndexed && m_lstOccurrences.size() > kIndexFrom) {
    m_bIndexed = true;
    for (size_t r = 0; r < m_lstOccurrences.size(); ++r) {
      const auto c = static_cast<size_t>(m_lstOccurrences[r].m_nCategory);
      if (c >= kIndexed) continue;
      if (c >= m_vecRecordOf.size()) m_vecRecordOf.resize(c + 1, 0);
      if (m_vecRecordOf[c] == 0) m_vecRecordOf[c] = static_cast<int32_t>(r + 1);
    }
  }
}

// Always walks, even once indexed. A new record starts with count 1 from its constructor, and that
// count is overwritten here. The index is kept up to date only if it already exists.
void CWordEntry::AddCount(int32_t categoryIndex, std::string_view category, int32_t count) {
  m_nTotal += count;
  for (auto& occurrence : m_lstOccurrences) {
    if (occurrence.m_nCategory == categoryIndex) {
      occurrence.m_nCount += count;
      return;
    }
  }
  m_lstOccurrences.emplace_back(category, categoryIndex);
  m_lstOccurrences.back().m_nCount = count;
  if (m_bIndexed && categoryIndex >= 0) {
    const auto at = static_cast<size_t>(categoryIndex);
    if (at < (size_t{1} << 12)) {
      if (at >= m_vecRecordOf.size()) m_vecRecordOf.resize(at + 1, 0);
      m_vecRecordOf[at] = static_cast<int32_t>(m_lstOccurrences.size());
    }
  }
}

// Only ASCII a..z get their own buckets: "zeta" goes to 25 and "7up" to 26. Upper case, code page
// 1250 letters and the empty word all go to 27.
size_t CWordDictionary::BucketOf(std::string_view word) {
  if (word.empty()) return 27;
  const auto first = static_cast<unsigned char>(word.front());
  if (first >= 'a' && first <= 'z') return static_cast<size_t>(first - 'a');
  if (first >= '0' && first <= '9') return 26;
  return 27;
}

// The index key views the entry's own string, which sits in a heap object that stays put when the
// bucket vector grows. A new entry has no records and no count yet.
CWordEntry* CWordDictionary::AddOccurrences(std::string_view word, uint64_t hash) {
  if (SIndexed* found = m_index.Find(word, hash)) return found->entry;
  auto& bucket = m_Buckets[BucketOf(word)];
  bucket.push_back(std::make_unique<CWordEntry>(std::string(word)));
  CWordEntry* entry = bucket.back().get();
  m_index.Insert(entry->m_strWord, hash, SIndexed{entry, 0, 0});
  ++m_nWords;
  return entry;
}

void CWordDictionary::AddWord(std::string_view word, std::string_view category, int32_t categoryIndex) {
  AddOccurrences(word, HashWord(word))->AddOccurrence(InternCategory(category), categoryIndex);
}

// A deque's emplace_back never moves earlier elements, so every returned view stays valid until
// Clear.
std::string_view CWordDictionary::InternCategory(std::string_view name) {
  const uint64_t hash = HashWord(name);
  if (const std::string_view* found = m_categoryNameIndex.Find(name, hash)) return *found;
  const std::string_view kept = m_categoryNames.emplace_back(name);
  m_categoryNameIndex.Insert(kept, hash, kept);
  return kept;
}

const CWordEntry* CWordDictionary::Find(std::string_view word, uint64_t hash) const {
  const SIndexed* found = m_index.Find(word, hash);
  return found == nullptr ? nullptr : found->entry;
}

// Looks the word up without a precomputed hash.
void CWordDictionary::IndexScoringRun(const CWordEntry& entry) {
  if (SIndexed* found = m_index.Find(entry.m_strWord)) {
    found->scoringFirst = entry.m_nScoringFirst;
    found->scoringCount = entry.m_nScoringCount;
  }
}

void CWordDictionary::Prune(int32_t minimum) {
  // Keeps the survivors in their order and builds the word index afresh:
  // cheaper than erasing the many rare words one by one.
  size_t survivors = 0;
  // Counting the survivors first lets the index be sized once.
  for (const auto& bucket : m_Buckets)
    for (const auto& entry : bucket)
      if (entry->TotalCount() >= minimum) ++survivors;
  m_index.Clear(survivors);
  for (auto& bucket : m_Buckets) {
    size_t kept = 0;
    for (auto& entry : bucket) {
      if (entry->TotalCount() >= minimum) {
        // Inserting before the move is fine: moving the unique_ptr leaves the entry, and so its
        // key string, where it is.
        m_index.Insert(entry->m_strWord, SIndexed{entry.get(), 0, 0});
        bucket[kept++] = std::move(entry);
      } else {
        --m_nWords;
      }
    }
    // Drops the moved-from tail.
    bucket.resize(kept);
  }
}

// Adds to the categories' existing counts, one per record with a listed category. Calling it twice
// without ClearLearned therefore doubles the counts.
void CWordDictionary::CountDistinctWords(CCategoryList& categories) const {
  ForEachEntry([&](const CWordEntry& entry) {
    for (const auto& occurrence : entry.m_lstOccurrences) {
      if (occurrence.m_nCategory < 0) continue;
      ++categories.m_lstCategories[static_cast<size_t>(occurrence.m_nCategory)].m_nDistinctWords;
    }
  });
}

// For example, count 3 in a category with 100 distinct words and a dictionary of 900 words gives 4
// / 1000 = 0.004. The division is done in double and rounded once to float. Unlisted records use 0
// distinct words.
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
  m_categoryNameIndex.Clear();
  m_categoryNames.clear();
  m_nWords = 0;
}

void CBayesModel::AddWord(std::string_view word, std::string_view category) {
  // The passes only count words for listed categories; an unlisted one gets
  // position -1, which the stages treat as a category without records.
  const int32_t index = m_Categories.IndexOf(category);
  m_Dictionary.AddWord(word, category, index);
  m_bScoringTableReady = false;
}

void CBayesModel::ComputeWordProbabilities() {
  m_Dictionary.ComputeProbabilities(m_Categories);
  m_vecDefaults.clear();
  for (const auto& record : m_Categories.m_lstCategories) m_vecDefaults.push_back(record.m_fDefault);
  m_vecFactors = m_vecDefaults;
  // m_vecFactors must equal m_vecDefaults between scored words, because ScoreWord patches it and
  // then restores it.
  const size_t n = m_vecDefaults.size();
  // A word with factors in at least half the categories gets a whole row of
  // them (no larger than its list of factors would be); scoring multiplies
  // by its row directly.
  const auto dense = [n](const CWordEntry& entry) { return n > 0 && entry.m_lstOccurrences.size() * 2 >= n; };
  // The first pass sizes both arrays exactly, so that the second pass never reallocates.
  size_t records = 0;
  size_t denseWords = 0;
  m_Dictionary.ForEachEntry([&](const CWordEntry& entry) {
    if (dense(entry)) ++denseWords;
    else records += entry.m_lstOccurrences.size();
  });
  m_vecScoringFactors.clear();
  // Releases the capacity left by an earlier table before reserving.
  m_vecScoringFactors.shrink_to_fit();
  m_vecScoringFactors.reserve(records);
  m_vecDenseRows.clear();
  m_vecDenseRows.shrink_to_fit();
  m_vecDenseRows.reserve(denseWords * n);
  for (auto& bucket : m_Dictionary.m_Buckets) {
    for (auto& entry : bucket) {
      const bool row = dense(*entry);
      float* factors = nullptr;
      if (row) {
        entry->m_nScoringFirst = static_cast<uint32_t>(m_vecDenseRows.size());
        entry->m_nScoringCount = kDenseRun;
        m_vecDenseRows.insert(m_vecDenseRows.end(), m_vecDefaults.begin(), m_vecDefaults.end());
        // Taken after the insert; the reserve above keeps this pointer valid for the writes below.
        factors = m_vecDenseRows.data() + entry->m_nScoringFirst;
      } else {
        entry->m_nScoringFirst = static_cast<uint32_t>(m_vecScoringFactors.size());
      }
      // The first record of a category gives its probability (later ones
      // are written first and overwritten); a probability of exactly 0
      // leaves the default.
      for (auto it = entry->m_lstOccurrences.rbegin(); it != entry->m_lstOccurrences.rend(); ++it) {
        if (it->m_nCategory < 0) continue;
        const auto c = static_cast<size_t>(it->m_nCategory);
        const float factor = it->m_fProbability != 0.0f ? it->m_fProbability : m_vecDefaults[c];
        if (row) factors[c] = factor;
        else m_vecScoringFactors.push_back({static_cast<uint32_t>(c), factor});
      }
      // A sparse run's count is the number of factors just pushed.
      if (!row) entry->m_nScoringCount = static_cast<uint32_t>(m_vecScoringFactors.size()) - entry->m_nScoringFirst;
      // Scoring reads the run from the index without touching the entry.
      m_Dictionary.IndexScoringRun(*entry);
    }
  }
  m_bScoringTableReady = true;
}

namespace {

// Each product in double, from the probability times 1000, stored once as a
// float. Built also for AVX2, chosen at run time where the processor has it:
// the same operations on more lanes, so the results are the same.
// (Not under ThreadSanitizer: the clone resolver runs before its runtime.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void MultiplyScores(float* __restrict scores, const float* __restrict factors, size_t n) {
  // Each step rounds to float. For example, factor 0.004 and score 1.0 give 0.004 × 1000 × 1.0 =
  // 4.0.
  for (size_t c = 0; c < n; ++c) {
    scores[c] = static_cast<float>(static_cast<double>(factors[c]) * 1000.0 * static_cast<double>(scores[c]));
  }
}

}  // namespace

// Clearing the flag makes the next ScoreWord reload m_vecScores from the freshly reset records.
void CBayesModel::ResetScores() {
  m_Categories.ResetScores();
  m_bScoresPending = false;
}

CBayesModel::SScoringRun CBayesModel::FindScoringRun(std::string_view word, uint64_t hash) const {
  const CWordDictionary::SIndexed* found = m_Dictionary.FindIndexed(word, hash);
  // An unknown word gets known = false, and ScoreWord skips it.
  if (found == nullptr) return {};
  return {found->scoringFirst, found->scoringCount, true};
}

void CBayesModel::ScoreWord(std::string_view word, uint64_t hash) { ScoreWord(word, hash, FindScoringRun(word, hash)); }

void CBayesModel::ScoreWord(std::string_view word, uint64_t hash, const SScoringRun& run) {
  if (!run.known) return;
  auto& records = m_Categories.m_lstCategories;
  // The fast path also needs the category count to match the table's, since categories added after
  // the table was built would have no defaults.
  if (m_bScoringTableReady && !m_bReferenceScoring && m_vecDefaults.size() == records.size()) {
    const size_t n = records.size();
    // The first word of a document copies the records' scores into m_vecScores, and they stay
    // there until Decide.
    if (!m_bScoresPending) {
      m_vecScores.resize(n);
      for (size_t c = 0; c < n; ++c) m_vecScores[c] = records[c].m_fScore;
      m_bScoresPending = true;
    }
    if (run.count == kDenseRun) {
      MultiplyScores(m_vecScores.data(), m_vecDenseRows.data() + run.first, n);
      return;
    }
    float* factors = m_vecFactors.data();
    const CScoringFactor* first = m_vecScoringFactors.data() + run.first;
    const CScoringFactor* const last = first + run.count;
    // Patches the word's factors into the default row, multiplies all n scores, then restores the
    // defaults for the next word.
    for (const CScoringFactor* f = first; f != last; ++f) factors[f->category] = f->factor;
    MultiplyScores(m_vecScores.data(), factors, n);
    for (const CScoringFactor* f = first; f != last; ++f) factors[f->category] = m_vecDefaults[f->category];
    return;
  }
  // The reference path uses the same formula on the records themselves, finding each category's
  // probability by name.
  const CWordEntry* entry = m_Dictionary.Find(word, hash);
  if (entry == nullptr) return;
  for (auto& record : records) {
    float p = entry->GetProbability(record.m_strName);
    if (p == 0.0f) p = record.m_fDefault;
    record.m_fScore = static_cast<float>(static_cast<double>(p) * 1000.0 * static_cast<double>(record.m_fScore));
  }
}

std::string CBayesModel::Decide() {
  // Without this copy, the category list would decide on the records' scores from before the word
  // scores were applied.
  if (m_bScoresPending) {
    auto& records = m_Categories.m_lstCategories;
    for (size_t c = 0; c < records.size(); ++c) records[c].m_fScore = m_vecScores[c];
    m_bScoresPending = false;
  }
  return m_Categories.Decide();
}

// m_vecDefaults and m_vecFactors are kept here, but with the table flag false they go unused until
// ComputeWordProbabilities rebuilds them.
void CBayesModel::ClearLearned() {
  m_Categories = CCategoryList();
  m_Dictionary.Clear();
  m_bScoringTableReady = false;
  m_bScoresPending = false;
  m_vecScoringFactors.clear();
  m_vecDenseRows.clear();
}
