#include "bayes/bayes_model.h"
#include "engine/text_format.h"

// Code page 1250: č E8.
void CWordDictionary::WriteWords(std::string& out, const std::function<void()>& drain) const {
  ForEachEntry([&out, &drain](const CWordEntry& entry) {
    AppendFormat(out, "\nRije\xE8: %s\n", {entry.m_strWord});
    for (const auto& occurrence : entry.m_lstOccurrences) {
      AppendFormat(out, "Kat: %s Broj poj.: %ld Vjer. poj.: %f\n",
                   {occurrence.m_strCategory, occurrence.m_nCount, occurrence.m_fProbability});
    }
    if (drain) drain();
  });
}

std::string CBayesModel::DiagnosticsText() const {
  std::string out;
  DiagnosticsProducer()(out, {});
  return out;
}

ReportProducer CBayesModel::DiagnosticsProducer() const {
  std::string categories = "\n\nPOPIS KATEGORIJA\n";
  for (const auto& record : m_Categories.m_lstCategories) {
    AppendFormat(categories,
                 "Kat: %20s Broj dok.: %ld Broj razl. rij: %ld Vjer. poj.: %f Defaultna vrij.: %f VK: %f\n",
                 {record.m_strName, record.m_nDocuments, record.m_nDistinctWords, record.m_fPrior,
                  record.m_fDefault, record.m_fScore});
  }
  return [this, categories = std::move(categories)](std::string& out, const std::function<void()>& drain) {
    AppendFormat(out, "Ukupan broj rije\xE8i: %d\n", {m_Dictionary.m_nWords});
    m_Dictionary.WriteWords(out, drain);
    out += categories;
  };
}

WriteStatus CBayesModel::WriteDiagnostics(IMessageSink& messages) const {
  return WriteReport(kDiagnosticsFile, messages, DiagnosticsProducer());
}
