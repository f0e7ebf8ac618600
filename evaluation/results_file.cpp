/*
 * Builds the plain-text results report and writes it to kResultsFile through WriteReportFile. The
 * text stays in code page 1250 bytes, with the escapes split from the letters that follow them so
 * that they end after two hex digits. It has a summary block, a block for each document, then a
 * precision and recall block.
 */
#include "engine/sinks.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"

// Code page 1250 bytes: č E8, đ F0.
std::string CClassificationResults::ResultsText() const {
  // The eleven values fill the placeholders in order, so the list and the format string must
  // change together.
  std::string out;
  AppendFormat(out,
               "ALGORITAM: %s\n\nSET ZA U\xC8" "ENJE & TESTIRANJE: %s\n\n"
               "Ukupan broj dokumenata u setu za testiranje: %d\n"
               "Broj odlu\xE8" "enih dokumenata: %ld\n"
               "Broj neodlu\xE8" "enih dokumenata: %ld\n"
               "Posto odlu\xE8" "enih dokumenata: %f\n"
               "Posto neodlu\xE8" "enih %f\n"
               "Broj to\xE8" "no klasificiranih dokumenata: %d\n"
               "Broj pogre\x9Ano klasificiranih dokumenata: %d\n"
               "Postotak to\xE8" "no klasificiranih dokumenata: %f\n"
               "Postotak pogre\x9Ano klasificiranih dokumenata: %f\n\n"
               "POPIS POJEDINA\xC8NIH DOKUMENATA\n\n",
               {m_strAlgorithm, m_strDataset, m_nDocuments, m_nDecided, m_nUndecided, m_fDecidedPercent,
                m_fUndecidedPercent, m_nCorrect, m_nIncorrect, m_fCorrectPercent, m_fIncorrectPercent});
  // One block for each recorded document, in list order, with its number, true categories,
  // decision and outcome text as stored.
  for (const auto& document : m_lstDocuments) {
    AppendFormat(out,
                 "Broj \xE8lanka: %ld\nTo\xE8" "na kategorija: %s\nKlasificirana kategorija: %s\n"
                 "Tocnost klasifikacije: %s\n\n",
                 {document->m_nNumber, document->m_strTrueCategories, document->m_strClassified,
                  document->m_strOutcome});
  }
  // The precision and recall figures come after every document block, at four decimals.
  out += "\n\nREZULTATI ZA PRECIZNOST I ODAZIV\n";
  AppendFormat(out, "Preciznost: %.4f\nOdaziv: %.4f\nFN: %d\nTP: %d\nFP: %d\nTN: %d\n",
               {m_fPrecision, m_fRecall, m_nFalseNegatives, m_nTruePositives, m_nFalsePositives, m_nTrueNegatives});
  return out;
}

// Passes the sink on, so WriteReportFile reports any failure, and returns its status.
WriteStatus CClassificationResults::WriteResultsFile(IMessageSink& messages) const {
  return WriteReportFile(kResultsFile, ResultsText(), messages);
}
