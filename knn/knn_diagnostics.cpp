#include <charconv>
#include <cmath>

#include "engine/text_format.h"
#include "knn/knn_model.h"

namespace {

// One segment line, "Rijec: %30s\tBroj pojava: %ld\tTezina: %f\n", written
// directly: a large model has hundreds of thousands of them.
void AppendSegment(std::string& out, const CTermEntry& term) {
  out += "Rijec: ";
  if (term.m_strWord.size() < 30) out.append(30 - term.m_strWord.size(), ' ');
  out += term.m_strWord;
  out += "\tBroj pojava: ";
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, term.m_nCount);
  out.append(buffer, result.ptr);
  out += "\tTezina: ";
  const double weight = static_cast<double>(term.m_fWeight);
  if (std::isfinite(weight)) {
    result = std::to_chars(buffer, buffer + sizeof buffer, weight, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
  } else {
    out += FormatFixed(weight, 6);
  }
  out += '\n';
}

}  // namespace

std::string CKnnModel::DiagnosticsText() const {
  std::string out;
  AppendFormat(out, "Ukupan broj vektora (dokumenata): %d\n", {static_cast<int32_t>(m_lstVectors.size())});
  for (const auto& vector : m_lstVectors) {
    AppendFormat(out, "\nKategorija vektora: %s\n", {vector->m_strCategory});
    AppendFormat(out, "\nBroj segmenata: %d\n", {static_cast<int32_t>(vector->m_lstTerms.size())});
    for (const auto& term : vector->m_lstTerms) AppendSegment(out, term);
  }
  out += "\n\nPOPIS KATEGORIJA\n";
  for (const auto& record : m_Categories.m_lstCategories) AppendFormat(out, "Kat: %15s\n", {record.m_strName});
  return out;
}

WriteStatus CKnnModel::WriteDiagnostics(IMessageSink& messages) const {
  return WriteReportFile(kDiagnosticsFile, DiagnosticsText(), messages);
}
