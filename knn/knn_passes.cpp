// The k-NN training and classification passes of the engine.
#include <memory>
#include <utility>
#include <vector>

#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"

namespace {

// "%d - najbližih susjeda"
std::string PassTitle(int16_t k) { return Format("%d - najbli\x9Eih susjeda", {static_cast<int32_t>(k)}); }

// An accepted word: counted in the vector, and in the term index unless a
// test document is being read.
void CountWord(CClassifierEngine& engine, std::string_view word, uint64_t hash, CDocumentVector& vector) {
  vector.AddWord(word);
  if (!engine.m_bKnnClassifying) engine.m_pKnnModel->AddTerm(word, hash);
}

// Counts the accepted words of one document of a pass into its vector, as
// AddWord and AddTerm do, but keeps the words as ids of the term index and
// finds a word's segment by its id instead of walking the segments; a
// training document's occurrences go into the index once per word, when the
// document's text ends (the record loop always says so). A test
// word the index does not know is left out: weighting would remove its
// segment anyway. The segments gather in a buffer kept from document to
// document and go into the vector in one allocation of the exact size.
class CVectorBuilder {
 public:
  void Start() {
    m_segments.clear();
    ++m_document;
  }

  // Counts the accepted words of a text line. The line's words are
  // gathered first and their index slots fetched while the rest are read.
  void CountLine(CClassifierEngine& engine, const CWordFilter& filter, std::string_view line) {
    const CTermIndex& index = engine.m_pKnnModel->m_TermIndex;
    m_line.clear();
    ForEachAcceptedHashedWord(line, tokenizer::LineRule::Training, filter, engine.Scratch(),
                              [&](std::string_view word, uint64_t hash) {
                                index.Prefetch(hash);
                                m_line.emplace_back(word, hash);
                              });
    for (const auto& [word, hash] : m_line) Count(engine, word, hash);
  }

  // Counts the accepted words of a piece of a long text line; `last` ends the line.
  void CountPiece(CClassifierEngine& engine, const CWordFilter& filter, std::string_view piece, bool last) {
    const auto count = [&](std::string_view word, uint64_t hash) { Count(engine, word, hash); };
    m_pieces.Feed(piece, filter, count);
    if (last) m_pieces.Finish(filter, count);
  }

  void Count(CClassifierEngine& engine, std::string_view word, uint64_t hash) {
    CTermIndex& index = engine.m_pKnnModel->m_TermIndex;
    uint32_t id = 0;
    if (engine.m_bKnnClassifying) {
      const uint32_t* found = index.FindId(word, hash);
      if (found == nullptr) return;
      id = *found;
    } else {
      id = index.IdOf(word, hash);
    }
    if (id >= m_seenIn.size()) {
      m_seenIn.resize(static_cast<size_t>(id) * 2 + 64, 0);
      m_segmentOf.resize(m_seenIn.size(), 0);
    }
    if (m_seenIn[id] == m_document) {
      ++m_segments[m_segmentOf[id]].m_nCount;
      return;
    }
    m_seenIn[id] = m_document;
    m_segmentOf[id] = static_cast<uint32_t>(m_segments.size());
    m_segments.push_back({id, 1, 0.0f});
  }

  // Adds a training document's occurrences to the term index.
  void CountOccurrences(CTermIndex& index) const {
    for (const auto& segment : m_segments) index.AddOccurrences(segment.m_nWord, segment.m_nCount);
  }

  // Gives the document's segments to its (empty) vector.
  void Finish(const CTermIndex& index, CDocumentVector& vector) const {
    vector.m_lstTerms.UseIndex(&index);
    if (!m_segments.empty()) vector.m_lstTerms.MutableSegments().assign(m_segments.begin(), m_segments.end());
  }

 private:
  std::vector<SSegment> m_segments;
  std::vector<std::pair<std::string_view, uint64_t>> m_line;  // views of the engine's scratch line
  uint32_t m_document = 0;
  std::vector<uint32_t> m_seenIn;     // per word id: the last document that counted it
  std::vector<uint32_t> m_segmentOf;  // per word id: its segment in that document
  CLinePieceSplitter m_pieces{tokenizer::LineRule::Training};
};

// Reads a training file into the model: one vector per document and
// category, every accepted word once into the term index.
class CKnnTrainingActions final : public IRecordActions {
 public:
  CKnnTrainingActions(CClassifierEngine& engine, CKnnModel& model)
      : m_engine(engine), m_model(model), m_filter(engine.WordFilter()) {}

  void OnHeader(std::string_view header, CLineReader& reader) override {
    m_vector = std::make_unique<CDocumentVector>();
    m_vector->m_nDocument = ParseDocumentNumber(header);
    m_builder.Start();
    ReadLineOrEmpty(reader);  // the skipped line
    const std::string_view categoryLine = ReadLineOrEmpty(reader);
    m_multiCategory = categoryLine.find(';') != std::string_view::npos;
    if (!m_multiCategory) {
      m_vector->m_strCategory = std::string(categoryLine);
      m_model.m_Categories.AddDocument(categoryLine);
      return;
    }
    m_engine.ResetDocCategories(SplitCategoryLine(categoryLine),
                                [this](std::string_view name) { m_model.m_Categories.AddDocument(name); });
  }

  void OnTextLine(std::string_view line) override {
    if (!m_vector) return;
    m_builder.CountLine(m_engine, m_filter, line);
  }

  void OnTextPiece(std::string_view piece, bool last) override {
    if (!m_vector) return;
    m_builder.CountPiece(m_engine, m_filter, piece, last);
  }

  void OnEndOfText() override {
    if (!m_vector) return;
    m_builder.CountOccurrences(m_model.m_TermIndex);
    m_builder.Finish(m_model.m_TermIndex, *m_vector);
    // The vectors are sorted once the whole file is read (SortNewVectors),
    // when the words can be compared by rank; a copy sorts as its original.
    if (!m_multiCategory) {
      m_model.AddVector(std::move(m_vector));
      return;
    }
    // One copy per category, in the order of the document's category
    // records (the reverse of the line).
    for (const auto& record : m_engine.m_lstDocCategories) {
      auto copy = std::make_unique<CDocumentVector>();
      copy->CopyFrom(*m_vector);
      copy->m_strCategory = record.m_strName;
      m_model.AddVector(std::move(copy));
    }
    m_vector.reset();
  }

 private:
  CClassifierEngine& m_engine;
  CKnnModel& m_model;
  CWordFilter m_filter;
  CVectorBuilder m_builder;
  std::unique_ptr<CDocumentVector> m_vector;
  bool m_multiCategory = false;
};

// Classifies every test record into a result set.
class CKnnTestActions final : public IRecordActions {
 public:
  CKnnTestActions(CClassifierEngine& engine, CKnnModel& model, CClassificationResults& results)
      : m_engine(engine), m_model(model), m_results(results), m_filter(engine.WordFilter()) {}

  void OnHeader(std::string_view header, CLineReader& reader) override {
    m_vector = std::make_unique<CDocumentVector>();
    m_builder.Start();
    m_outcome = std::make_unique<CDocumentOutcome>();
    m_outcome->m_nNumber = ParseDocumentNumber(header);
    ReadLineOrEmpty(reader);
    m_outcome->m_strTrueCategories = std::string(ReadLineOrEmpty(reader));
  }

  void OnTextLine(std::string_view line) override {
    if (!m_vector) return;
    m_builder.CountLine(m_engine, m_filter, line);
  }

  void OnTextPiece(std::string_view piece, bool last) override {
    if (!m_vector) return;
    m_builder.CountPiece(m_engine, m_filter, piece, last);
  }

  void OnEndOfText() override {
    if (!m_outcome) return;
    m_builder.Finish(m_model.m_TermIndex, *m_vector);
    const CPostavke& settings = *m_engine.m_pPostavke;
    if (m_model.PlainSearch()) {
      m_model.FindNeighbours(*m_vector, settings.m_nK, settings.m_nMinOccurrences);
      m_outcome->m_strClassified = m_model.Vote();
      m_results.RecordOutcome(std::move(m_outcome), m_model.m_Categories);
      m_last = std::move(m_vector);
      return;
    }
    // The indexed search takes documents in batches, to spread them over
    // the cores; they are recorded in file order all the same.
    m_pendingOutcomes.push_back(std::move(m_outcome));
    m_pendingVectors.push_back(std::move(m_vector));
    if (m_pendingVectors.size() == kBatch) Flush();
  }

  // Classifies and records the documents waiting for the indexed search.
  void Flush() {
    if (m_pendingVectors.empty()) return;
    const CPostavke& settings = *m_engine.m_pPostavke;
    const std::vector<std::string> votes =
        m_model.FindNeighboursAndVote(m_pendingVectors, settings.m_nK, settings.m_nMinOccurrences);
    for (size_t i = 0; i < votes.size(); ++i) {
      m_pendingOutcomes[i]->m_strClassified = votes[i];
      m_results.RecordOutcome(std::move(m_pendingOutcomes[i]), m_model.m_Categories);
    }
    m_last = std::move(m_pendingVectors.back());
    m_pendingOutcomes.clear();
    m_pendingVectors.clear();
  }

  // The weighted test vector of the last classified document.
  const CDocumentVector* LastVector() const { return m_last.get(); }

 private:
  CClassifierEngine& m_engine;
  CKnnModel& m_model;
  CClassificationResults& m_results;
  CWordFilter m_filter;
  CVectorBuilder m_builder;
  std::unique_ptr<CDocumentVector> m_vector;
  std::unique_ptr<CDocumentOutcome> m_outcome;
  std::unique_ptr<CDocumentVector> m_last;
  static constexpr size_t kBatch = 1024;
  std::vector<std::unique_ptr<CDocumentOutcome>> m_pendingOutcomes;
  std::vector<std::unique_ptr<CDocumentVector>> m_pendingVectors;
};

}  // namespace

void CClassifierEngine::ParseKnnLine(std::string_view line, CDocumentVector& vector) {
  ForEachAcceptedHashedWord(line, tokenizer::LineRule::Training, WordFilter(), Scratch(),
                            [&](std::string_view word, uint64_t hash) { CountWord(*this, word, hash, vector); });
}

void CClassifierEngine::ProcessKnnWord(std::string_view word, CDocumentVector& vector) {
  const std::string_view normalized = tokenizer::NormalizeWord(word);
  const uint64_t hash = HashWord(normalized);
  if (WordFilter().Accept(normalized, hash)) CountWord(*this, normalized, hash, vector);
}

void CClassifierEngine::TrainKnn() {
  CKnnModel& model = *m_pKnnModel;
  const CPostavke& settings = *m_pPostavke;
  m_bKnnClassifying = false;
  // "Proces učenja u tijeku"
  OpenProgress(PassTitle(settings.m_nK), "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
  const auto reader = OpenCorpusFile(true);
  if (!reader) {
    // Nothing was read: the model stays as it was, its corpus name and k included.
    CloseFailedPass();
    return;
  }
  model.m_strDataset = CorpusDisplayName();
  model.m_nK = settings.m_nK;
  // A second training adds to the model: nothing is cleared.
  const int64_t start = settings.m_bKnnTimeTraining ? Now() : 0;

  CKnnTrainingActions actions(*this, model);
  const size_t firstNew = model.m_lstVectors.size();
  RunRecordLoop(*reader, actions, Progress());
  model.SortNewVectors(firstNew);
  if (CorpusReadFailed(*reader)) {
    CloseFailedPass();
    return;
  }
  // A stopped pass leaves the model as far as it got; the caller discards it.
  if (StopNow()) return Progress().Close();

  // "Izračun težina u tijeku"
  Progress().SetStatus("Izra\xE8un te\x9Eina u tijeku");
  Progress().Refresh();
  model.ComputeWeights(settings.m_nMinOccurrences);

  if (settings.m_bKnnTimeTraining) StoreElapsed(start, model);
  Progress().Close();
}

std::unique_ptr<CClassificationResults> CClassifierEngine::ClassifyKnn() {
  auto results = std::make_unique<CClassificationResults>();
  CKnnModel& model = *m_pKnnModel;
  const CPostavke& settings = *m_pPostavke;
  m_bKnnClassifying = true;
  const std::string title = PassTitle(settings.m_nK);
  OpenProgress(title, "Proces klasifikacije u tijeku", "Parsiranje u toku");
  const auto reader = OpenCorpusFile(false);
  if (!reader) {
    // Nothing was read: an empty result set, without names; the model is untouched.
    CloseFailedPass();
    return results;
  }
  model.m_strDataset = CorpusDisplayName();
  results->m_strDataset = CorpusDisplayName();
  results->m_strAlgorithm = title;
  const int64_t start = settings.m_bKnnTimeClassification ? Now() : 0;

  if (!model.PlainSearch()) model.PrepareSearch();
  CKnnTestActions actions(*this, model, *results);
  RunRecordLoop(*reader, actions, Progress());
  if (StopNow() && !CorpusReadFailed(*reader)) {
    Progress().Close();
    return results;  // partial: the caller discards it
  }
  actions.Flush();
  if (CorpusReadFailed(*reader)) {
    CloseFailedPass();
    return results;
  }
  // The indexed search merges only the candidates; leave every training
  // vector's distance to the last test document as the plain scan does.
  if (!model.PlainSearch() && actions.LastVector() != nullptr) model.StoreDistances(*actions.LastVector());

  if (settings.m_bKnnTimeClassification) StoreElapsed(start, *results);
  Progress().Close();
  return results;
}
