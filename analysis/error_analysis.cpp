/*
 * Collects what error analysis shows about single documents. ReadRecordTexts reads a record file's
 * texts, which CRecordTexts finds by position or number. ConfusionCellDocuments and
 * CategoryDocuments pick prediction indices to show, and FirstWords and ComparedCategory give a
 * short preview and the category to explain. WordMarks and NeighbourMarks turn an explanation into
 * weights per word. MarkedRuns cuts a text into runs and attaches those weights to the words it
 * finds, splitting words the way the given word rule does.
 */
#include "analysis/error_analysis.h"

#include <algorithm>

#include "engine/corpus.h"
#include "engine/sinks.h"
#include "engine/tokenizer.h"
#include "settings/codepage.h"

CRecordTexts::CRecordTexts(std::vector<SRecordText> records) : m_records(std::move(records)) {
  // try_emplace keeps the first record of a repeated number.
  for (size_t i = 0; i < m_records.size(); ++i) m_first.try_emplace(m_records[i].number, i);
}

// The record at `position` is tried first, then the first record with that number; the result is
// nullptr when there is none. The pointer stays valid only while this object lives.
const std::string* CRecordTexts::Find(size_t position, int32_t number) const {
  if (position < m_records.size() && m_records[position].number == number) return &m_records[position].text;
  const auto first = m_first.find(number);
  return first != m_first.end() ? &m_records[first->second].text : nullptr;
}

namespace {

class CCollectTexts final : public IRecordActions {
 public:
  explicit CCollectTexts(std::vector<SRecordText>& records) : m_records(records) {}
  void OnHeader(std::string_view header, CLineReader& reader) override {
    // The two lines after the header are read here and are not kept in the record's text.
    ReadLineOrEmpty(reader);
    ReadLineOrEmpty(reader);
    m_records.push_back({ParseDocumentNumber(header), {}});
  }
  void OnTextLine(std::string_view line) override {
    // Lines before the first header are dropped, and each kept line ends with '\n'.
    if (!m_records.empty()) m_records.back().text.append(line).append("\n");
  }
  void OnTextPiece(std::string_view piece, bool last) override {
    if (m_records.empty()) return;
    m_records.back().text.append(piece);
    // Pieces of one line are joined, with the line end added only after the last piece.
    if (last) m_records.back().text += '\n';
  }
  void OnEndOfText() override {}

 private:
  std::vector<SRecordText>& m_records;
};

bool Holds(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A list of names as a set, as the evaluation counts it: a repeated name once.
std::vector<std::string_view> Distinct(const std::vector<std::string>& names) {
  std::vector<std::string_view> set(names.begin(), names.end());
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

}  // namespace

std::optional<CRecordTexts> ReadRecordTexts(const std::string& path) {
  // Gives nothing when the file cannot be opened or reading failed part way. A null progress sink
  // means no progress is reported.
  const auto reader = CLineReader::OpenFile(path);
  if (!reader) return std::nullopt;
  std::vector<SRecordText> records;
  CCollectTexts collect(records);
  CNullProgressSink progress;
  RunRecordLoop(*reader, collect, progress);
  if (reader->Failed()) return std::nullopt;
  return CRecordTexts(std::move(records));
}

std::vector<size_t> ConfusionCellDocuments(const SPredictionSet& predictions, std::string_view trueName,
                                           EConfusionColumn column, std::string_view decidedName) {
  std::vector<size_t> found;
  for (size_t d = 0; d < predictions.documents.size(); ++d) {
    const SDocumentPrediction& document = predictions.documents[d];
    // Only documents with exactly one distinct true name, equal to `trueName`, can be in a cell:
    // true {a, a} counts as a.
    const auto truth = Distinct(document.trueNames);
    if (truth.size() != 1 || truth.front() != trueName) continue;
    const auto decided = Distinct(document.decided);
    // A tie is more than one distinct decided name and undecided is none. Any other column needs
    // exactly one decided name equal to `decidedName`: decided {b, c} falls in the tie column.
    const bool inCell = column == EConfusionColumn::Tie         ? decided.size() > 1
                        : column == EConfusionColumn::Undecided ? decided.empty()
                                                                : decided.size() == 1 && decided.front() == decidedName;
    if (inCell) found.push_back(d);
  }
  return found;
}

std::vector<size_t> CategoryDocuments(const SPredictionSet& predictions, std::string_view name) {
  std::vector<size_t> found;
  for (size_t d = 0; d < predictions.documents.size(); ++d) {
    // Each index is added at most once, in prediction order, whether the name is true, decided or
    // both.
    if (Holds(predictions.documents[d].trueNames, name) || Holds(predictions.documents[d].decided, name)) {
      found.push_back(d);
    }
  }
  return found;
}

// Words are runs of bytes outside tokenizer::IsSpace, joined with one space: "  a\tb  c" with 2
// gives "a b", and 0 words gives an empty string.
std::string FirstWords(std::string_view text, size_t words) {
  std::string out;
  size_t taken = 0, i = 0;
  while (i < text.size() && taken < words) {
    while (i < text.size() && tokenizer::IsSpace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !tokenizer::IsSpace(static_cast<unsigned char>(text[i]))) ++i;
    if (i == start) break;
    if (!out.empty()) out += ' ';
    out.append(text.substr(start, i - start));
    ++taken;
  }
  return out;
}

// The first true name the run did not decide; empty when every true name was decided or there is
// none.
std::string ComparedCategory(const SDocumentPrediction& document) {
  for (const auto& name : document.trueNames) {
    if (!Holds(document.decided, name)) return name;
  }
  return {};
}

// For Bayes each word's weights are copied as they are. For kNN each neighbour adds decidedWeight
// × runnerUpWeight × vote to the side or sides it votes for. A word with 0.2 from a neighbour for
// the decided category and 0.05 from one for the runner-up ends with 0.2, 0.05 and a part of 0.15.
std::map<std::string, SWordMark> WordMarks(const SExplanation& explanation) {
  std::map<std::string, SWordMark> marks;
  if (!explanation.knn) {
    for (const SWordWeight& word : explanation.words) {
      marks[word.word] = {word.decidedWeight, word.runnerUpWeight, word.part};
    }
    return marks;
  }
  for (const SNeighbour& neighbour : explanation.neighbours) {
    // The izvorna inačica's slot votes for one category, the poboljšana's
    // neighbour for each of its own.
    const auto votesFor = [&neighbour](const std::string& category) {
      // An empty category name receives no votes.
      if (category.empty()) return false;
      return neighbour.slotCategory.empty() ? Holds(neighbour.categories, category)
                                            : neighbour.slotCategory == category;
    };
    const bool decided = votesFor(explanation.decided);
    const bool compared = votesFor(explanation.runnerUp);
    for (const SWordWeight& word : neighbour.words) {
      const double share = word.decidedWeight * word.runnerUpWeight * neighbour.vote;
      // A word from a neighbour that votes for neither side still gets an entry, with zeros.
      SWordMark& mark = marks[word.word];
      if (decided) mark.forDecided += share;
      if (compared) mark.forCompared += share;
      mark.part = mark.forDecided - mark.forCompared;
    }
  }
  return marks;
}

// One neighbour's marks: the part is the product of the word's two weights.
std::map<std::string, SWordMark> NeighbourMarks(const SNeighbour& neighbour) {
  std::map<std::string, SWordMark> marks;
  for (const SWordWeight& word : neighbour.words) {
    const double product = word.decidedWeight * word.runnerUpWeight;
    marks[word.word] = {word.decidedWeight, word.runnerUpWeight, product};
  }
  return marks;
}

namespace {

// Alternates runs of non-letter bytes, which are never marked, with letter words that end where
// tokenizer::LetterWordEnd says. Each word is lowercased in code page 1250 for the lookup. Runs
// view `text` and point into `marks`, so both must outlive them.
std::vector<STextRun> MarkedLetterRuns(std::string_view text, const std::map<std::string, SWordMark>& marks) {
  std::vector<STextRun> runs;
  const auto letter = [&text](size_t i) { return tokenizer::kLetterWordByte[static_cast<unsigned char>(text[i])]; };
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    while (i < text.size() && !letter(i)) ++i;
    if (i > start) runs.push_back({text.substr(start, i - start), nullptr, {}});
    start = i;
    // The text ended in non-letters, so no word follows.
    if (i == text.size()) break;
    const auto* const bytesAt = reinterpret_cast<const unsigned char*>(text.data());
    i = static_cast<size_t>(tokenizer::LetterWordEnd(bytesAt + i, bytesAt + text.size()) - bytesAt);
    const std::string_view bytes = text.substr(start, i - start);
    std::string word(bytes);
    for (char& c : word) c = static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(c)));
    const auto mark = marks.find(word);
    if (mark != marks.end()) runs.push_back({bytes, &mark->second, std::move(word)});
    else runs.push_back({bytes, nullptr, {}});
  }
  return runs;
}

}  // namespace

// Splits at white space, then lowercases each word and normalizes it with the rule's edge bytes to
// form the lookup key. Runs keep the original bytes, so in this path joining all runs' bytes gives
// back the text.
std::vector<STextRun> MarkedRuns(std::string_view text, const std::map<std::string, SWordMark>& marks,
                                 EWordRule words) {
  if (words == EWordRule::Letters) return MarkedLetterRuns(text, marks);
  std::vector<STextRun> runs;
  size_t i = 0;
  std::string lower;
  while (i < text.size()) {
    // White space as it stands, then the bytes up to the next.
    size_t start = i;
    while (i < text.size() && tokenizer::IsSpace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) runs.push_back({text.substr(start, i - start), nullptr, {}});
    start = i;
    while (i < text.size() && !tokenizer::IsSpace(static_cast<unsigned char>(text[i]))) ++i;
    // This happens only when trailing white space reached the end of the text, and the loop then
    // ends.
    if (i == start) continue;
    const std::string_view bytes = text.substr(start, i - start);
    // `lower` is reused from word to word to avoid reallocating.
    lower.assign(bytes);
    for (char& c : lower) c = static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(c)));
    const std::string word(tokenizer::NormalizeWord(lower, tokenizer::EdgeBytes(words)));
    const auto mark = marks.find(word);
    if (mark != marks.end()) runs.push_back({bytes, &mark->second, word});
    else runs.push_back({bytes, nullptr, {}});
  }
  return runs;
}
