/*
 * Judges classified test documents against their true category strings and keeps running totals:
 * correct, incorrect and undecided counts, a tally per decided name, and positive/negative pair
 * counts over the model's categories. RecordOutcome drives one document through Judge, CountPairs
 * and Recompute in that order, so the ratios match the counts after each call.
 */
#include "evaluation/classification_results.h"

#include <algorithm>

#include "engine/category.h"

namespace {
bool HasSemicolon(std::string_view text) { return text.find(';') != std::string_view::npos; }

// A quotient of two counts, computed in double and stored once as a float;
// 0 / 0 gives not-a-number, as the plain division does.
float Ratio(int32_t numerator, int32_t denominator, double scale = 1.0) {
  // A zero denominator gives infinity or not-a-number, for example the correct percent while
  // m_nDecided is still 0 after only undecided documents.
  return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator) * scale);
}
}  // namespace

// Only names followed by ';' are kept, and an empty name ends the list: "A;B;" gives {A, B}, "A;B"
// gives {A}, and both ";A;" and a plain "A" give nothing.
std::vector<std::string_view> SplitCategoryString(std::string_view text) {
  std::vector<std::string_view> names;
  while (!text.empty()) {
    const size_t semicolon = text.find(';');
    if (semicolon == 0) break;
    if (semicolon == std::string_view::npos) break;  // text after the last ';' ends the list
    names.push_back(text.substr(0, semicolon));
    text.remove_prefix(semicolon + 1);
  }
  return names;
}

namespace {

// A text's pieces that a ';' follows, for IsCategoryIn of names without ';'.
class CCategoryPieces {
 public:
  // Every piece before a ';' is kept; text after the last ';' matches only when it is the whole
  // text, as in IsCategoryIn.
  explicit CCategoryPieces(std::string_view text) : m_text(text) {
    for (size_t from = 0, at = text.find(';'); at != std::string_view::npos; from = at + 1, at = text.find(';', from)) {
      m_pieces.push_back(text.substr(from, at - from));
    }
  }
  bool Holds(std::string_view name) const {
    if (m_text == name) return true;
    for (const auto piece : m_pieces)
      if (piece == name) return true;
    return false;
  }

 private:
  std::string_view m_text;
  std::vector<std::string_view> m_pieces;
};

}  // namespace

bool IsCategoryIn(std::string_view text, std::string_view name) {
  if (text == name) return true;
  if (text.find(';') == std::string_view::npos) return false;  // the other forms need a ';'
  // A name at the front must be followed by ';', so "AB" is not found at the start of "ABC;".
  if (text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == ';') return true;
  // ';' name ';' anywhere.
  for (size_t at = text.find(';'); at != std::string_view::npos; at = text.find(';', at + 1)) {
    const size_t end = at + 1 + name.size();
    // The name must sit between two ';'. For "X;AB;" and "AB", the ';' at 1 gives end 4, text[4]
    // is ';', and the bytes from 2 are "AB".
    if (end < text.size() && text[end] == ';' && text.substr(at + 1, name.size()) == name) return true;
  }
  return false;
}

void CClassificationResults::CountCategoryOutcome(std::string_view name, int32_t kind) {
  // Names are unique in the list, so the index finds the one tally a walk would.
  CCategoryTally* tally = nullptr;
  // A new name gets one heap tally appended in first-seen order. The index points at that tally,
  // whose address stays fixed as the list grows.
  if (const auto it = m_tallyIndex.find(name); it != m_tallyIndex.end()) {
    tally = it->second;
  } else {
    m_lstCategoryTallies.push_back(std::make_unique<CCategoryTally>(std::string(name)));
    tally = m_lstCategoryTallies.back().get();
    m_tallyIndex.emplace(tally->m_strName, tally);
  }
  if (kind == kCorrect) ++tally->m_nCorrect;
  else if (kind == kIncorrect) ++tally->m_nIncorrect;
  else ++tally->m_nUndecided;
}

void CClassificationResults::Judge(CDocumentOutcome& outcome) {
  const std::string& trueText = outcome.m_strTrueCategories;
  const std::string& decided = outcome.m_strClassified;
  const bool trueMulti = HasSemicolon(trueText);
  const bool decidedMulti = HasSemicolon(decided);

  // A single true name with a tie among the decided names is undecided, and the whole tie string
  // gets one tally rather than one per name.
  if (!trueMulti && decidedMulti) {
    ++m_nUndecided;
    CountCategoryOutcome(decided, kUndecided);
    outcome.m_strOutcome = "NEODLUCENO";
    return;
  }
  if (!decidedMulti) {
    bool correct = false;
    if (!trueMulti) {
      correct = trueText == decided;
    } else {
      const auto names = SplitCategoryString(trueText);
      correct = std::find(names.begin(), names.end(), std::string_view(decided)) != names.end();
    }
    if (correct) {
      ++m_nCorrect;
      CountCategoryOutcome(decided, kCorrect);
      outcome.m_strOutcome = "TOCNO";
    } else {
      ++m_nIncorrect;
      CountCategoryOutcome(decided, kIncorrect);
      outcome.m_strOutcome = "NETOCNO";
    }
    ++m_nDecided;
    return;
  }
  // Each decided name is judged on its own, so one document can add several to the correct,
  // incorrect and decided counts. True "A;B;" with decided "B;C;" appends "TOCNO;NETOCNO;".
  const auto trueNames = SplitCategoryString(trueText);
  for (const auto name : SplitCategoryString(decided)) {
    if (std::find(trueNames.begin(), trueNames.end(), name) != trueNames.end()) {
      ++m_nCorrect;
      CountCategoryOutcome(name, kCorrect);
      outcome.m_strOutcome += "TOCNO;";
    } else {
      ++m_nIncorrect;
      CountCategoryOutcome(name, kIncorrect);
      outcome.m_strOutcome += "NETOCNO;";
    }
    ++m_nDecided;
  }
}

void CClassificationResults::CountPairs(std::string_view trueText, std::string_view decided,
                                        const CCategoryList& categories) {
  // Names without ';' (every name a training file gives) are looked up
  // among the pieces of each text that a ';' follows, which is what
  // IsCategoryIn finds for them.
  const CCategoryPieces truePieces(trueText);
  const CCategoryPieces decidedPieces(decided);
  for (const auto& record : categories.m_lstCategories) {
    const std::string_view name = record.m_strName;
    const bool plain = name.find(';') == std::string_view::npos;
    const bool inTrue = plain ? truePieces.Holds(name) : IsCategoryIn(trueText, name);
    const bool inDecided = plain ? decidedPieces.Holds(name) : IsCategoryIn(decided, name);
    // Each model category lands in exactly one of the four counts per document.
    if (inTrue && !inDecided) ++m_nFalseNegatives;
    else if (inTrue && inDecided) ++m_nTruePositives;
    else if (inDecided) ++m_nFalsePositives;
    else ++m_nTrueNegatives;
  }
}

void CClassificationResults::Recompute() {
  m_fRecall = Ratio(m_nTruePositives, m_nTruePositives + m_nFalseNegatives);
  m_fPrecision = Ratio(m_nTruePositives, m_nTruePositives + m_nFalsePositives);
  m_fUndecidedPercent = Ratio(m_nUndecided, m_nDocuments, 100.0);
  m_fDecidedPercent = Ratio(m_nDecided, m_nDocuments, 100.0);
  m_fCorrectPercent = Ratio(m_nCorrect, m_nDecided, 100.0);
  m_fIncorrectPercent = Ratio(m_nIncorrect, m_nDecided, 100.0);
}

void CClassificationResults::RecordOutcome(std::unique_ptr<CDocumentOutcome> outcome, const CCategoryList& categories) {
  CDocumentOutcome& document = *outcome;
  // The reference taken above stays valid after the move, because the object itself stays where it
  // is on the heap.
  m_lstDocuments.push_back(std::move(outcome));
  ++m_nDocuments;
  Judge(document);
  CountPairs(document.m_strTrueCategories, document.m_strClassified, categories);
  Recompute();
}
