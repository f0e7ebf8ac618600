#include <charconv>
#include <string>
#include <vector>

#include "engine/text_format.h"
#include "knn/knn_model.h"

namespace {

// The start of a segment line, "Rijec: %30s\tBroj pojava: ".
void AppendWordPart(std::string& out, std::string_view word) {
  out += "Rijec: ";
  if (word.size() < 30) out.append(30 - word.size(), ' ');
  out += word;
  out += "\tBroj pojava: ";
}

// The rest of the line, "%ld\tTezina: %f\n".
void AppendCountAndWeight(std::string& out, const SSegment& segment) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, segment.m_nCount);
  out.append(buffer, result.ptr);
  out += "\tTezina: ";
  AppendFixed(out, static_cast<double>(segment.m_fWeight), 6);
  out += '\n';
}

// The segment lines, "Rijec: %30s\tBroj pojava: %ld\tTezina: %f\n", written
// directly: a large model has millions of them. The start of a line is made
// once per word of the model's term index and kept.
class CSegmentLines {
 public:
  explicit CSegmentLines(const CTermIndex& index) : m_index(index) {}

  void Append(std::string& out, const CTermList& terms) {
    const bool byId = terms.Index() == &m_index;
    if (byId && m_wordParts.size() < m_index.Size()) m_wordParts.resize(m_index.Size());
    for (const auto& segment : terms.Segments()) {
      if (byId) {
        std::string& part = m_wordParts[segment.m_nWord];
        if (part.empty()) AppendWordPart(part, terms.Word(segment));
        out += part;
      } else {
        AppendWordPart(out, terms.Word(segment));
      }
      AppendCountAndWeight(out, segment);
    }
  }

 private:
  const CTermIndex& m_index;
  std::vector<std::string> m_wordParts;  // by word id
};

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
    CSegmentLines lines(m_TermIndex);
    std::string block;  // the segment lines of the last vector
    const CTermList* previous = nullptr;
    for (const auto& vector : m_lstVectors) {
      AppendFormat(out, "\nKategorija vektora: %s\n", {vector->m_strCategory});
      AppendFormat(out, "\nBroj segmenata: %d\n", {static_cast<int32_t>(vector->m_lstTerms.size())});
      // Vectors that share their segments (one document's categories) share the lines too.
      const CTermList& terms = vector->m_lstTerms;
      if (previous == nullptr || !terms.Shares(*previous)) {
        block.clear();
        lines.Append(block, terms);
      }
      out += block;
      previous = &terms;
      if (drain) drain();
    }
    out += "\n\nPOPIS KATEGORIJA\n";
    for (const auto& record : m_Categories.m_lstCategories) AppendFormat(out, "Kat: %15s\n", {record.m_strName});
  };
}

WriteStatus CKnnModel::WriteDiagnostics(IMessageSink& messages) const {
  return WriteReport(kDiagnosticsFile, messages, DiagnosticsProducer());
}
