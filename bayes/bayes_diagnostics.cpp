#include <charconv>

#include "bayes/bayes_model.h"
#include "engine/text_format.h"

// Code page 1250: č E8.
void CWordDictionary::WriteWords(std::string& out, const std::function<void()>& drain) const {
  // "\nRiječ: %s\n", then "Kat: %s Broj poj.: %ld Vjer. poj.: %f\n" per
  // record, appended piece by piece: a large dictionary has a line per
  // (word, category).
  char number[16];
  ForEachEntry([&](const CWordEntry& entry) {
    out += "\nRije\xE8: ";
    out += entry.m_strWord;
    out += '\n';
    for (const auto& occurrence : entry.m_lstOccurrences) {
      out += "Kat: ";
      out += occurrence.m_strCategory;
      out += " Broj poj.: ";
      out.append(number, std::to_chars(number, number + sizeof number, occurrence.m_nCount).ptr);
      out += " Vjer. poj.: ";
      AppendFixed(out, static_cast<double>(occurrence.m_fProbability), 6);
      out += '\n';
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
