#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/explain.h"
#include "evaluation/predictions.h"

// Error analysis: the test documents behind a figure of an evaluation, their
// texts, and what made the classifier decide them. Text is code page 1250.

// One record of a record file: its number (".I" line) and its text lines
// joined by LF.
struct SRecordText {
  int32_t number = 0;
  std::string text;
};

// The record texts of a file in file order.
class CRecordTexts {
 public:
  CRecordTexts() = default;
  explicit CRecordTexts(std::vector<SRecordText> records);
  // The text of the record at `position` when it carries `number`, else the
  // first record numbered `number`; nothing when there is none.
  const std::string* Find(size_t position, int32_t number) const;
  const std::string* Find(int32_t number) const { return Find(m_records.size(), number); }
  size_t size() const { return m_records.size(); }

 private:
  std::vector<SRecordText> m_records;
  std::map<int32_t, size_t> m_first;  // number -> its first position
};

// Reads every record of a record file (a regular file within the corpus
// size limit, read in blocks); nothing when it cannot be read.
std::optional<CRecordTexts> ReadRecordTexts(const std::string& path);

// Explains a text (code page 1250) against the classifier of a run, the
// second argument naming the category to compare the decided one with
// (empty: the runner-up); see ExplainBayes.
using DocumentExplainer = std::function<SExplanation(std::string_view text, std::string_view against)>;

// A run's test documents for the windows that list and open them: its
// predictions, the texts of its test file (in the predictions' order where
// the numbers agree), and, to open a document's neighbours, the texts of its
// training file. `explain` is empty when the classifier is gone.
struct SEvaluationDocuments {
  SPredictionSet predictions;
  CRecordTexts texts;
  CRecordTexts trainingTexts;
  DocumentExplainer explain;
};

// A column of the confusion matrix: a decided category, the documents decided
// for several (a tie), or for none.
enum class EConfusionColumn { Category, Tie, Undecided };

// The positions (in `predictions`) of the single-label documents of true
// category `trueName` that the cell counts: decided for exactly
// `decidedName`, for several names, or for none. Exactly the documents the
// confusion matrix counts in that cell.
std::vector<size_t> ConfusionCellDocuments(const SPredictionSet& predictions, std::string_view trueName,
                                           EConfusionColumn column, std::string_view decidedName = {});
// The documents that hold `name` among their true or their decided names
// (the category's TP, FP and FN), in file order.
std::vector<size_t> CategoryDocuments(const SPredictionSet& predictions, std::string_view name);

// The first `words` words of a text (split at white space), joined by single spaces.
std::string FirstWords(std::string_view text, size_t words);

// The true category an error is explained against: the first true name the
// decision lacks; empty when every true name was decided (the runner-up
// then).
std::string ComparedCategory(const SDocumentPrediction& document);

// A word's weight for the decided category and for the compared one (the
// explanation's runner-up), and `part`, how far it pulled towards the
// decided (> 0) or the compared (< 0) category.
//  - naive Bayes: the explanation's weights and part.
//  - k-NN: a word's weight for a category sums, over the neighbours voting
//    for it (izvorna inačica: the neighbour's slot, poboljšana: each of its
//    categories), the product of the word's weights in the two vectors times
//    the neighbour's vote; part = weight for decided - weight for compared.
struct SWordMark {
  double forDecided = 0.0;
  double forCompared = 0.0;
  double part = 0.0;
};
std::map<std::string, SWordMark> WordMarks(const SExplanation& explanation);

// The shared words of one neighbour: part = the product of the two weights.
std::map<std::string, SWordMark> NeighbourMarks(const SNeighbour& neighbour);

// A text cut into runs for a coloured view: the bytes between spaces and
// line ends as they stand, each with the word the tokenizer makes of it
// (lower case, non-word bytes trimmed) when that word is marked; under
// EWordRule::Letters the runs of letters and digits and the bytes between
// them.
struct STextRun {
  std::string_view bytes;
  const SWordMark* mark = nullptr;  // into the marks given
  std::string word;                 // the marked word
};
std::vector<STextRun> MarkedRuns(std::string_view text, const std::map<std::string, SWordMark>& marks,
                                 EWordRule words = EWordRule::Faithful);
