#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/string_hash.h"

// One category of the corpus: its name, its document count and, for naive
// Bayes, its probabilities and running score.
class CCategoryRecord {
 public:
  CCategoryRecord(std::string name, int32_t documents) : m_strName(std::move(name)), m_nDocuments(documents) {}
  virtual ~CCategoryRecord() = default;
  CCategoryRecord(const CCategoryRecord&) = default;
  CCategoryRecord& operator=(const CCategoryRecord&) = default;
  CCategoryRecord(CCategoryRecord&&) = default;
  CCategoryRecord& operator=(CCategoryRecord&&) = default;

  std::string m_strName;
  float m_fScore = 0.0f;    // "VK": running naive Bayes score of the test document
  float m_fDefault = 0.0f;  // probability of a dictionary word never seen in this category
  float m_fPrior = 0.0f;    // share of the (document, category) assignments
  int32_t m_nDistinctWords = 0;
  int32_t m_nDocuments = 0;
};

// The categories a model has learned, in order of first appearance, names
// unique. A name index sits beside the list so that lookups do not walk it.
class CCategoryList {
 public:
  CCategoryList() = default;
  virtual ~CCategoryList() = default;

  // Counts one (document, category) assignment; a new name goes to the tail.
  void AddDocument(std::string_view name);
  int32_t GetDistinctWords(std::string_view name) const;  // 0 for an unknown name
  void IncrementDistinctWords(std::string_view name);     // nothing for an unknown name

  // Position of the record with that name, or -1.
  int32_t IndexOf(std::string_view name) const;
  size_t size() const { return m_lstCategories.size(); }
  bool empty() const { return m_lstCategories.empty(); }

  // Naive Bayes: priors and defaults for a vocabulary of `vocabulary` words.
  void ComputeProbabilities(int32_t vocabulary);
  void ResetScores();
  std::string Decide() const;

  int32_t m_nTotal = 0;
  std::vector<CCategoryRecord> m_lstCategories;

 private:
  StringMap<int32_t> m_index;
};
