#pragma once

#include <cstdint>
#include <string>

// The settings record: every choice of the main dialog that the passes and
// the menu dialogs read. One record per run, owned by the main dialog (or the
// batch runner); everyone else reads it through a const reference.
class CPostavke {
 public:
  CPostavke();  // the defaults of a first start
  virtual ~CPostavke() = default;

  std::string m_strStopWordsFile;  // stop-word file name, code page 1250
  int32_t m_bUseStopWords = 1;     // 0 = length rule, non-zero = stop-word rule
  int16_t m_nK = 3;
  bool m_bKnnTimeClassification = false;
  bool m_bKnnTimeTraining = false;
  bool m_bNbTimeClassification = false;
  bool m_bNbTimeTraining = false;
  bool m_bKnnWriteResultsDiag = false;
  bool m_bNbWriteResultsDiag = false;
  bool m_bKnnShowResults = true;
  bool m_bNbShowResults = true;
  bool m_bKnnShowLearned = true;
  bool m_bNbShowLearned = true;
  bool m_bKnnWriteLearnedDiag = false;
  bool m_bNbWriteLearnedDiag = false;
  int32_t m_nMinOccurrences = 3;
  int32_t m_nMinWordLength = 4;
  int32_t m_nDataset = 2;  // 0 Reuters, 1 Medline, 2 Medline bez K31

  bool operator==(const CPostavke&) const = default;
};
