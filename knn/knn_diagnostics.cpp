#include <charconv>

#include "engine/text_format.h"
#include "knn/knn_model.h"

namespace {

// One segment line, "Rijec: %30s\tBroj pojava: %ld\tTezina: %f\n", written
// directly: a large model has hundreds of thousands of them.
void AppendSegment(std::string& out, std::string_view word, const SSegment& segment) {
  out += "Rijec: ";
  if (word.size() < 30) out.append(30 - word.size(), ' ');
  out += word;
  out += "\tBroj pojava: ";
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, segment.m_nCount);
  out.append(buffer, result.ptr);
  out += "\tTezina: ";
  AppendFixed(out, static_cast<double>(segment.m_fWeight), 6);
  out += '\n';
}

}  // namespace

std::string CKnnModel::DiagnosticsText() const {
  std::string out;
  DiagnosticsProducer()(out, {});
  return out;
}

ReportProducer CKnnModel::DiagnosticsProducer() const {
  // Reads the vectors' segments and the categories only: a classification
  // pass changes neither, so the producer may run beside one.
  return [this](std::string& out, const std::function<void()>& drain) {
    AppendFormat(out, "Ukupan broj vektora (dokumenata): %d\n", {static_cast<int32_t>(m_lstVectors.size())});
    for (const auto& vector : m_lstVectors) {
      AppendFormat(out, "\nKategorija vektora: %s\n", {vector->m_strCategory});
      AppendFormat(out, "\nBroj segmenata: %d\n", {static_cast<int32_t>(vector->m_lstTerms.size())});
      const CTermList& terms = vector->m_lstTerms;
      for (const auto& segment : terms.Segments()) AppendSegment(out, terms.Word(segment), segment);
      if (drain) drain();
    }
    out += "\n\nPOPIS KATEGORIJA\n";
    for (const auto& record : m_Categories.m_lstCategories) AppendFormat(out, "Kat: %15s\n", {record.m_strName});
  };
}

WriteStatus CKnnModel::WriteDiagnostics(IMessageSink& messages) const {
  return WriteReport(kDiagnosticsFile, messages, DiagnosticsProducer());
}
