#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/string_hash.h"
#include "engine/text_output.h"

class CCategoryList;
class IMessageSink;

// One classified test document.
class CDocumentOutcome {
 public:
  virtual ~CDocumentOutcome() = default;

  std::string m_strOutcome;         // TOCNO, NETOCNO, NEODLUCENO, or a run of "TOCNO;"/"NETOCNO;"
  std::string m_strClassified;      // decided category string
  std::string m_strTrueCategories;  // the category line as read
  int32_t m_nNumber = 0;
};

// Correct, incorrect and undecided decisions for one decided name (or the
// whole tie string of an undecided document).
class CCategoryTally {
 public:
  explicit CCategoryTally(std::string name) : m_strName(std::move(name)) {}
  virtual ~CCategoryTally() = default;

  int32_t m_nUndecided = 0;
  int32_t m_nIncorrect = 0;
  int32_t m_nCorrect = 0;
  std::string m_strName;
};

enum OutcomeKind : int32_t { kCorrect = 0, kIncorrect = 1, kUndecided = 2 };

// Category strings: one name without ';', or names each followed by ';'.
std::vector<std::string_view> SplitCategoryString(std::string_view text);
bool IsCategoryIn(std::string_view text, std::string_view name);

// The result set of one classification pass: the documents in file order,
// their judgements, the per-name tallies, the pair counts over every
// (document, category) and the figures derived from them.
class CClassificationResults {
 public:
  CClassificationResults() = default;
  virtual ~CClassificationResults() = default;
  CClassificationResults(const CClassificationResults&) = delete;
  CClassificationResults& operator=(const CClassificationResults&) = delete;

  // Judges and counts a document against the model's categories and
  // recomputes the figures. The result set takes the outcome.
  void RecordOutcome(std::unique_ptr<CDocumentOutcome> outcome, const CCategoryList& categories);
  void CountCategoryOutcome(std::string_view name, int32_t kind);

  // The text of "Rezultati.txt" ("\n" line ends).
  std::string ResultsText() const;
  WriteStatus WriteResultsFile(IMessageSink& messages) const;
  static constexpr const char* kResultsFile = "Rezultati.txt";

  float m_fRecall = 0.0f;
  float m_fPrecision = 0.0f;
  int32_t m_nTrueNegatives = 0;
  int32_t m_nFalsePositives = 0;
  int32_t m_nFalseNegatives = 0;
  int32_t m_nTruePositives = 0;
  int32_t m_nSeconds = 0;
  int32_t m_nMinutes = 0;
  int32_t m_nHours = 0;
  std::vector<std::unique_ptr<CCategoryTally>> m_lstCategoryTallies;
  float m_fUndecidedPercent = 0.0f;
  float m_fDecidedPercent = 0.0f;
  int32_t m_nUndecided = 0;
  int32_t m_nDecided = 0;
  std::string m_strAlgorithm;
  std::string m_strDataset;
  float m_fCorrectPercent = 0.0f;
  float m_fIncorrectPercent = 0.0f;
  int32_t m_nIncorrect = 0;
  int32_t m_nCorrect = 0;
  int32_t m_nDocuments = 0;
  std::vector<std::unique_ptr<CDocumentOutcome>> m_lstDocuments;

 private:
  StringMap<CCategoryTally*> m_tallyIndex;  // name -> tally, beside the ordered list
  void Judge(CDocumentOutcome& outcome);
  void CountPairs(std::string_view trueText, std::string_view decided, const CCategoryList& categories);
  void Recompute();
};
