#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bayes/bayes_model.h"
#include "engine/text_format.h"

namespace {

// The "%f" text of every distinct probability, made once: the records share
// few values (a count gives the same probability for every word of a
// category).
class CProbabilityTexts {
 public:
  void Append(std::string& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Slot& slot = m_slots[(bits * 2654435761u) >> (32 - kBits)];
    if (slot.length != 0 && slot.bits == bits) {
      out.append(slot.text, slot.length);
      return;
    }
    const size_t before = out.size();
    AppendFixed(out, static_cast<double>(value), 6);
    const size_t length = out.size() - before;
    if (length < sizeof slot.text) {
      slot.bits = bits;
      slot.length = static_cast<unsigned char>(length);
      std::memcpy(slot.text, out.data() + before, length);
    }
  }

 private:
  static constexpr unsigned kBits = 12;
  struct Slot {
    uint32_t bits = 0;
    unsigned char length = 0;  // 0: empty
    char text[27] = {};
  };
  std::vector<Slot> m_slots = std::vector<Slot>(size_t{1} << kBits);
};

}  // namespace

// Code page 1250: č E8.
void CWordDictionary::WriteWords(std::string& out, const std::function<void()>& drain) const {
  // "\nRiječ: %s\n", then "Kat: %s Broj poj.: %ld Vjer. poj.: %f\n" per
  // record, appended piece by piece: a large dictionary has a line per
  // (word, category).
  char number[16];
  CProbabilityTexts probabilities;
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
      probabilities.Append(out, occurrence.m_fProbability);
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
