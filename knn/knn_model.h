#pragma once

#include <cstdint>
#include <string>

#include "engine/category.h"
#include "engine/text_output.h"

class IMessageSink;

// Placeholder of the k-NN model until the classifier lands.
class CKnnModel {
 public:
  virtual ~CKnnModel() = default;
  void SetPlainSearch(bool on) { m_bPlainSearch = on; }
  WriteStatus WriteDiagnostics(IMessageSink& messages) const;

  CCategoryList m_Categories;
  int16_t m_nK = 0;
  int32_t m_nSeconds = 0;
  int32_t m_nMinutes = 0;
  int32_t m_nHours = 0;
  std::string m_strDataset;

 private:
  bool m_bPlainSearch = false;
};
