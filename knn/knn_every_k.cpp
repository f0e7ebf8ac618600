/*
 * Classifies the test corpus with k-NN for every k from 1 to kMax while searching neighbours only
 * once. CTestReader reads each test record into a vector with its number and true categories.
 * SearchAll finds kMax slots per document. Then, for each k, a vote over the first k slots gives
 * that k's outcome, stored in the result set at index k-1.
 */
#include "knn/knn_every_k.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "knn/knn_search.h"
#include "settings/postavke.h"

namespace {

// "%d - najbližih susjeda", as the classification pass names itself.
std::string PassTitle(int32_t k) { return Format("%d - najbli\x9Eih susjeda", {k}); }

// A test document as read: its vector and what its outcome needs.
struct STestDocument {
  int32_t number = 0;
  std::string trueCategories;
  std::unique_ptr<CDocumentVector> vector;
};

// Reads every test record into a vector, with the words the classification
// pass would count (ParseKnnLine with the engine classifying).
class CTestReader final : public IRecordActions {
 public:
  explicit CTestReader(CClassifierEngine& engine) : m_engine(engine) {}

  // Each header starts a fresh document; the line after it is skipped and the next is kept as the
  // true categories.
  void OnHeader(std::string_view header, CLineReader& reader) override {
    m_current = std::make_unique<STestDocument>();
    m_current->vector = std::make_unique<CDocumentVector>();
    m_current->number = ParseDocumentNumber(header);
    ReadLineOrEmpty(reader);
    m_current->trueCategories = std::string(ReadLineOrEmpty(reader));
  }
  void OnTextLine(std::string_view line) override {
    if (m_current) m_engine.ParseKnnLine(line, *m_current->vector);
  }
  void OnTextPiece(std::string_view piece, bool last) override {
    if (!m_current) return;
    // The splitter gives the accepted words of a long line; counting one
    // through ProcessKnnWord normalises and filters it again, to the same word.
    const CWordFilter filter = m_engine.WordFilter();
    const auto count = [this](std::string_view word, uint64_t) { m_engine.ProcessKnnWord(word, *m_current->vector); };
    m_pieces.Feed(piece, filter, count);
    // On the last piece, Finish lets the splitter give out what it still holds.
    if (last) m_pieces.Finish(filter, count);
  }
  // Only a document begun by a header is kept, and the reset stops text after it from reaching a
  // stored vector.
  void OnEndOfText() override {
    if (m_current) m_documents.push_back(std::move(*m_current));
    m_current.reset();
  }

  std::vector<STestDocument>& Documents() { return m_documents; }

 private:
  CClassifierEngine& m_engine;
  std::unique_ptr<STestDocument> m_current;
  std::vector<STestDocument> m_documents;
  CLinePieceSplitter m_pieces{tokenizer::LineRule::Training};
};

// The kMax slots of every document, by the model's plain scan or by an
// indexed search of the same kind as the pass's, spread over the cores.
std::vector<std::vector<CScoredCategory>> SearchAll(CKnnModel& model, std::vector<STestDocument>& documents,
                                                    int32_t kMax, int32_t minimum) {
  std::vector<std::vector<CScoredCategory>> slots(documents.size());
  // FindNeighbours writes model.m_lstNeighbours, so the plain scan goes one document at a time and
  // copies the slots out.
  if (model.PlainSearch()) {
    for (size_t i = 0; i < documents.size(); ++i) {
      model.FindNeighbours(*documents[i].vector, kMax, minimum);
      slots[i] = model.m_lstNeighbours;
    }
    return slots;
  }
  CKnnSearchIndex index;
  index.Build(model.m_lstVectors);
  const auto vectors = static_cast<int32_t>(model.m_lstVectors.size());
  // Worker w takes documents w, w+workers, and so on; with 3 workers and 7 documents, worker 0
  // gets 0, 3, 6, worker 1 gets 1, 4 and worker 2 gets 2, 5. Each worker writes only its own
  // documents' vectors and slots, with its own scratch.
  const auto work = [&](size_t first, size_t workers) {
    CKnnSearchScratch scratch;
    for (size_t i = first; i < documents.size(); i += workers) {
      CDocumentVector& test = *documents[i].vector;
      test.ComputeWeights(model.m_TermIndex, vectors, minimum);
      test.SortTerms();
      slots[i].assign(static_cast<size_t>(kMax), CScoredCategory());
      index.Fill(model.m_lstVectors, test, slots[i], scratch);
    }
  };
  // hardware_concurrency may give 0, which is clamped up to one worker.
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::thread> threads;
  for (size_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(work, w, workers);
    } catch (const std::system_error&) {
      break;
    }
  }
  // This thread takes worker 0 and every worker that could not be started.
  for (size_t w = 0; w < workers; ++w) {
    // threads holds workers 1 to threads.size(), so with 4 workers and one started thread this
    // thread runs workers 0, 2 and 3.
    if (w == 0 || w > threads.size()) work(w, workers);
  }
  for (auto& thread : threads) thread.join();
  return slots;
}

}  // namespace

// The first k of the kMax searched slots are voted on; a k at or past their count votes over them
// all.
std::string VoteOverFirstSlots(const std::vector<CScoredCategory>& slots, size_t k) {
  if (k >= slots.size()) return VoteOverSlots(slots);
  const std::vector<CScoredCategory> first(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(k));
  return VoteOverSlots(first);
}

std::vector<std::unique_ptr<CClassificationResults>> ClassifyKnnForEveryK(CClassifierEngine& engine, int32_t kMax) {
  std::vector<std::unique_ptr<CClassificationResults>> results;
  // With kMax below 1 no pass is opened and the vector is empty.
  if (kMax < 1) return results;
  for (int32_t k = 1; k <= kMax; ++k) results.push_back(std::make_unique<CClassificationResults>());

  CKnnModel& model = *engine.m_pKnnModel;
  const CPostavke& settings = *engine.m_pPostavke;
  engine.m_bKnnClassifying = true;
  engine.OpenProgress(PassTitle(kMax), "Proces klasifikacije u tijeku", "Parsiranje u toku");
  const auto lines = engine.OpenCorpusFile(false);
  // After a failure every one of the kMax sets is still returned, empty.
  if (!lines) {
    engine.CloseFailedPass();
    return results;
  }
  model.m_strDataset = engine.CorpusDisplayName();
  const int64_t start = settings.m_bKnnTimeClassification ? engine.Now() : 0;

  CTestReader reader(engine);
  RunRecordLoop(*lines, reader, engine.Progress());
  if (engine.CorpusReadFailed(*lines)) {
    engine.CloseFailedPass();
    return results;
  }
  std::vector<STestDocument>& documents = reader.Documents();
  // One search for kMax serves every k.
  const auto slots = SearchAll(model, documents, kMax, settings.m_nMinOccurrences);

  for (int32_t k = 1; k <= kMax; ++k) {
    CClassificationResults& set = *results[static_cast<size_t>(k - 1)];
    set.m_strAlgorithm = PassTitle(k);
    set.m_strDataset = engine.CorpusDisplayName();
    for (size_t i = 0; i < documents.size(); ++i) {
      auto outcome = std::make_unique<CDocumentOutcome>();
      outcome->m_nNumber = documents[i].number;
      outcome->m_strTrueCategories = documents[i].trueCategories;
      outcome->m_strClassified = VoteOverFirstSlots(slots[i], static_cast<size_t>(k));
      set.RecordOutcome(std::move(outcome), model.m_Categories);
    }
    // Each set's time is measured from the single start, so it includes the shared read and
    // search.
    if (settings.m_bKnnTimeClassification) engine.StoreElapsed(start, set);
  }
  engine.Progress().Close();
  return results;
}
