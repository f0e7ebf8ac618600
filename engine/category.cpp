/*
 * Keeps one record per category name, in the order names first arrive, with `m_index` mapping each
 * name to its position in `m_lstCategories`, so a record's index stays fixed once added.
 * AddDocument counts assignments both per record and in `m_nTotal`. ComputeProbabilities turns
 * those counts into priors and per-category defaults, and ResetScores then starts each score from
 * its prior, so it must run after ComputeProbabilities. Decide reads the scores and names the best
 * category or the tied ones.
 */
#include "engine/category.h"

void CCategoryList::AddDocument(std::string_view name) {
  ++m_nTotal;
  const int32_t at = IndexOf(name);
  if (at >= 0) {
    ++m_lstCategories[static_cast<size_t>(at)].m_nDocuments;
    return;
  }
  // The new index is the current list size, which is exactly where the following emplace_back puts
  // the record, so map and list stay in step.
  m_index.emplace(std::string(name), static_cast<int32_t>(m_lstCategories.size()));
  m_lstCategories.emplace_back(std::string(name), 1);
}

int32_t CCategoryList::IndexOf(std::string_view name) const {
  const auto it = m_index.find(name);
  return it == m_index.end() ? -1 : it->second;
}

int32_t CCategoryList::GetDistinctWords(std::string_view name) const {
  const int32_t at = IndexOf(name);
  return at < 0 ? 0 : m_lstCategories[static_cast<size_t>(at)].m_nDistinctWords;
}

void CCategoryList::IncrementDistinctWords(std::string_view name) {
  const int32_t at = IndexOf(name);
  if (at >= 0) ++m_lstCategories[static_cast<size_t>(at)].m_nDistinctWords;
}

// Worked example: a category with 3 of 10 assignments and 40 distinct words, in a vocabulary of
// 60, gets prior 0.3 and default 1/100 = 0.01.
void CCategoryList::ComputeProbabilities(int32_t vocabulary) {
  for (auto& record : m_lstCategories) {
    record.m_fPrior = static_cast<float>(static_cast<double>(record.m_nDocuments) / static_cast<double>(m_nTotal));
    const int32_t denominator = record.m_nDistinctWords + vocabulary;
    // With every word pruned a category without words would divide by zero;
    // no word can be scored then, so its default is simply 0.
    record.m_fDefault = denominator == 0 ? 0.0f : static_cast<float>(1.0 / static_cast<double>(denominator));
  }
}

void CCategoryList::ResetScores() {
  for (auto& record : m_lstCategories) record.m_fScore = record.m_fPrior;
}

// Scores A 0.2, B 0.5, C 0.5 go "A", then "B" (higher), then "B;C" (tie), and the closing ';'
// makes "B;C;"; a single winner gets no ';'.
std::string CCategoryList::Decide() const {
  float best = 0.0f;
  std::string result;
  for (const auto& record : m_lstCategories) {
    if (best > record.m_fScore) continue;
    if (record.m_fScore > best) {
      result = record.m_strName;
    } else {
      // Equal (or not comparable): a tie joins the result.
      result += ';';
      result += record.m_strName;
    }
    best = record.m_fScore;
  }
  if (result.find(';') != std::string::npos) result += ';';
  return result;
}
