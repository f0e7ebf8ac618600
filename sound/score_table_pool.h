#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "sound/category_thresholds.h"

// Tables of held-out scores lent to the candidates of a cross-validation
// while their folds are scored and their thresholds learned: a candidate
// takes a set (one table per split) when its first fold starts and gives it
// back once its result is in, so the sets made are as many as candidates
// were ever in progress at once, not as many as are cross-validated
// together. The tables are lent as they were left: every row is set before
// it is read.
class CScoreTablePool {
 public:
  CScoreTablePool(size_t documents, size_t categories, size_t tablesPerSet)
      : m_documents(documents), m_categories(categories), m_tablesPerSet(tablesPerSet) {}

  using Set = std::vector<SScoreTable>;
  // A free set, made when none is; it stays where it is until the pool ends.
  Set* Take() {
    const std::lock_guard lock(m_mutex);
    if (!m_free.empty()) {
      Set* const set = m_free.back();
      m_free.pop_back();
      return set;
    }
    auto made = std::make_unique<Set>();
    made->reserve(m_tablesPerSet);
    for (size_t i = 0; i < m_tablesPerSet; ++i) made->emplace_back(m_documents, m_categories, false);
    m_sets.push_back(std::move(made));
    return m_sets.back().get();
  }
  void GiveBack(Set* set) {
    const std::lock_guard lock(m_mutex);
    m_free.push_back(set);
  }

 private:
  const size_t m_documents;
  const size_t m_categories;
  const size_t m_tablesPerSet;
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Set>> m_sets;
  std::vector<Set*> m_free;
};
