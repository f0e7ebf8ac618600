// The naive Bayes training and classification passes of the engine.
#include <algorithm>

#include "bayes/bayes_model.h"
#include "engine/batch_pipeline.h"
#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"
#include "settings/postavke.h"

namespace {

constexpr const char* kTitle = "Naivni Bayesov klasifikator";

// A batch of the training pass: document headers (their categories) and
// every accepted word with its hash, in reading order; the words' bytes
// live in one arena.
struct CTrainingBatch {
  struct Item {
    uint32_t offset;  // a word's bytes in `arena`, or a header's first category in `categories`
    uint32_t length;  // a word's length, or a header's number of categories
    uint64_t hash;    // a word's HashWord
    bool header;
  };
  void AddWord(std::string_view word, uint64_t hash) {
    items.push_back({static_cast<uint32_t>(arena.size()), static_cast<uint32_t>(word.size()), hash, false});
    arena.append(word);
  }
  std::string_view Text(const Item& item) const { return std::string_view(arena).substr(item.offset, item.length); }
  bool Full() const { return items.size() >= 4096 || arena.size() >= (1u << 16); }
  bool Empty() const { return items.empty(); }
  void Clear() {
    items.clear();
    categories.clear();
    arena.clear();
  }
  std::vector<Item> items;
  std::vector<CBayesModel::CategoryRef> categories;
  std::string arena;
};

// A batch of the classification pass: document headers (number and
// category line), accepted words with their hash, and ends of text, in
// reading order; the bytes live in one arena.
struct CTestBatch {
  enum class Op : unsigned char { Word, Header, EndOfText };
  struct Item {
    Op op;
    int32_t number;   // a header's document number
    uint32_t offset;  // bytes in `arena`: a word, or a header's category line
    uint32_t length;
    uint64_t hash;  // a word's HashWord
  };

  void AddWord(std::string_view word, uint64_t hash) {
    items.push_back({Op::Word, 0, static_cast<uint32_t>(arena.size()), static_cast<uint32_t>(word.size()), hash});
    arena.append(word);
  }
  std::string_view Text(const Item& item) const { return std::string_view(arena).substr(item.offset, item.length); }
  bool Full() const { return items.size() >= 4096 || arena.size() >= (1u << 16); }
  bool Empty() const { return items.empty(); }
  void Clear() {
    items.clear();
    arena.clear();
  }

  std::vector<Item> items;
  std::string arena;
};

// Reads a training file: the calling thread reads records, counts their
// categories and tokenises their text; the pipeline's worker finds (or adds)
// every accepted word in the dictionary, in reading order, and counts it
// once per category of its document in the word's own records. The
// dictionary and its index are touched by the worker alone.
class CBayesTrainingActions final : public IRecordActions {
 public:
  CBayesTrainingActions(CClassifierEngine& engine, CBayesModel& model)
      : m_engine(engine),
        m_model(model),
        m_filter(engine.WordFilter()),
        m_pipeline([this](CTrainingBatch& batch) { Count(batch); }, engine.Threaded()),
        m_batch(m_pipeline.Take()) {}

  void OnHeader(std::string_view, CLineReader& reader) override {
    ReadLineOrEmpty(reader);  // the skipped line
    const std::string_view categoryLine = ReadLineOrEmpty(reader);
    m_engine.ResetDocCategories(SplitCategoryLine(categoryLine),
                                [this](std::string_view name) { m_model.AddCategoryDocument(name); });
    // A line with ';' counts every word for all its categories, most recent
    // first; a line without counts it for its one category.
    const bool multiCategory = categoryLine.find(';') != std::string_view::npos;
    m_hasCategories = !m_engine.m_lstDocCategories.empty();
    // The header carries each category's position in the list and its name,
    // so the worker never reads the growing list.
    const auto first = static_cast<int32_t>(m_batch.categories.size());
    for (const auto& record : m_engine.m_lstDocCategories) {
      m_batch.categories.push_back(
          {m_model.m_Categories.IndexOf(record.m_strName), m_model.m_Dictionary.InternCategory(record.m_strName)});
      if (!multiCategory) break;
    }
    m_batch.items.push_back(
        {static_cast<uint32_t>(first), static_cast<uint32_t>(m_batch.categories.size()) - static_cast<uint32_t>(first), 0,
         true});
  }

  void OnTextLine(std::string_view line) override {
    if (!m_hasCategories) return;
    ForEachAcceptedHashedWord(line, tokenizer::LineRule::Training, m_filter, m_engine.Scratch(),
                              [this](std::string_view word, uint64_t hash) { m_batch.AddWord(word, hash); });
    if (m_batch.Full()) Hand();
  }

  void OnTextPiece(std::string_view piece, bool last) override {
    if (!m_hasCategories) return;
    const auto add = [this](std::string_view word, uint64_t hash) {
      m_batch.AddWord(word, hash);
      if (m_batch.Full()) Hand();
    };
    m_pieces.Feed(piece, m_filter, add);
    if (last) m_pieces.Finish(m_filter, add);
  }

  void OnEndOfText() override {}

  // Waits until every word read so far is counted.
  void Finish() {
    if (!m_batch.Empty()) Hand();
    m_pipeline.Finish();
  }

 private:
  void Hand() {
    m_pipeline.Push(std::move(m_batch));
    m_batch = m_pipeline.Take();
  }

  // On the pipeline's worker: the dictionary side of reading. First every
  // word's entry, in order (new words join the dictionary in reading
  // order), then the counts; each stage asks for the memory of the words a
  // few steps ahead, so that the waits overlap.
  void Count(CTrainingBatch& batch) {
    constexpr size_t kSlotsAhead = 8;
    constexpr size_t kRecordsAhead = 4;
    CWordDictionary& dictionary = m_model.m_Dictionary;
    const auto& items = batch.items;
    const size_t n = items.size();
    m_entries.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (i + kSlotsAhead < n && !items[i + kSlotsAhead].header) dictionary.Prefetch(items[i + kSlotsAhead].hash);
      const auto& item = items[i];
      m_entries[i] = item.header ? nullptr : dictionary.AddOccurrences(batch.Text(item), item.hash);
    }
    for (size_t i = 0; i < n; ++i) {
      if (i + kRecordsAhead < n && m_entries[i + kRecordsAhead] != nullptr) m_entries[i + kRecordsAhead]->Prefetch();
      const auto& item = items[i];
      if (item.header) {
        m_categories.assign(batch.categories.begin() + item.offset,
                            batch.categories.begin() + item.offset + item.length);
        continue;
      }
      CWordEntry* const entry = m_entries[i];
      for (const auto& category : m_categories) entry->CountIn(category.index, category.name);
    }
  }

  CClassifierEngine& m_engine;
  CBayesModel& m_model;
  CWordFilter m_filter;
  bool m_hasCategories = false;
  CLinePieceSplitter m_pieces{tokenizer::LineRule::Training};
  std::vector<CBayesModel::CategoryRef> m_categories;  // the worker's: the current document's categories
  std::vector<CWordEntry*> m_entries;                  // the worker's: the entries of a batch's items
  CBatchPipeline<CTrainingBatch> m_pipeline;
  CTrainingBatch m_batch;
};

// Classifies a test file: the calling thread reads and tokenises, the
// pipeline's worker scores, decides and records every document in order.
class CBayesTestActions final : public IRecordActions {
 public:
  CBayesTestActions(CClassifierEngine& engine, CBayesModel& model, CClassificationResults& results)
      : m_engine(engine),
        m_model(model),
        m_results(results),
        m_filter(engine.WordFilter()),
        m_pipeline([this](CTestBatch& batch) { Score(batch); }, engine.Threaded()),
        m_batch(m_pipeline.Take()) {}

  void OnHeader(std::string_view header, CLineReader& reader) override {
    const int32_t number = ParseDocumentNumber(header);
    ReadLineOrEmpty(reader);
    const std::string_view categoryLine = ReadLineOrEmpty(reader);
    m_batch.items.push_back({CTestBatch::Op::Header, number, static_cast<uint32_t>(m_batch.arena.size()),
                             static_cast<uint32_t>(categoryLine.size()), 0});
    m_batch.arena.append(categoryLine);
  }

  void OnTextLine(std::string_view line) override {
    ForEachAcceptedHashedWord(line, tokenizer::LineRule::Test, m_filter, m_engine.Scratch(),
                              [this](std::string_view word, uint64_t hash) { m_batch.AddWord(word, hash); });
    if (m_batch.Full()) Hand();
  }

  void OnTextPiece(std::string_view piece, bool last) override {
    const auto add = [this](std::string_view word, uint64_t hash) {
      m_batch.AddWord(word, hash);
      if (m_batch.Full()) Hand();
    };
    m_pieces.Feed(piece, m_filter, add);
    if (last) m_pieces.Finish(m_filter, add);
  }

  void OnEndOfText() override { m_batch.items.push_back({CTestBatch::Op::EndOfText, 0, 0, 0, 0}); }

  void Finish() {
    if (!m_batch.Empty()) Hand();
    m_pipeline.Finish();
  }

 private:
  void Hand() {
    m_pipeline.Push(std::move(m_batch));
    m_batch = m_pipeline.Take();
  }

  // On the pipeline's worker: a header starts an outcome and resets the
  // scores, every word multiplies them, the end of the text decides. The
  // words' runs of factors are found first, so that the scoring can ask for
  // the factors of the words a few steps ahead.
  void Score(CTestBatch& batch) {
    constexpr size_t kSlotsAhead = 8;
    constexpr size_t kFactorsAhead = 4;
    const auto& items = batch.items;
    const size_t n = items.size();
    m_runs.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (i + kSlotsAhead < n && items[i + kSlotsAhead].op == CTestBatch::Op::Word) {
        m_model.m_Dictionary.Prefetch(items[i + kSlotsAhead].hash);
      }
      const auto& item = items[i];
      m_runs[i] = item.op == CTestBatch::Op::Word ? m_model.FindScoringRun(batch.Text(item), item.hash)
                                                 : CBayesModel::SScoringRun{};
    }
    for (size_t i = 0; i < n; ++i) {
      if (i + kFactorsAhead < n) m_model.PrefetchScoringRun(m_runs[i + kFactorsAhead]);
      const auto& item = items[i];
      switch (item.op) {
        case CTestBatch::Op::Header:
          m_outcome = std::make_unique<CDocumentOutcome>();
          m_outcome->m_nNumber = item.number;
          m_outcome->m_strTrueCategories = std::string(batch.Text(item));
          m_model.ResetScores();
          break;
        case CTestBatch::Op::Word:
          m_model.ScoreWord(batch.Text(item), item.hash, m_runs[i]);
          break;
        case CTestBatch::Op::EndOfText:
          if (!m_outcome) break;
          m_outcome->m_strClassified = m_model.Decide();
          m_results.RecordOutcome(std::move(m_outcome), m_model.m_Categories);
          break;
      }
    }
  }

  CClassifierEngine& m_engine;
  CBayesModel& m_model;
  CClassificationResults& m_results;
  CWordFilter m_filter;
  std::unique_ptr<CDocumentOutcome> m_outcome;  // the worker's
  std::vector<CBayesModel::SScoringRun> m_runs;  // the worker's: the runs of a batch's items
  CLinePieceSplitter m_pieces{tokenizer::LineRule::Test};
  CBatchPipeline<CTestBatch> m_pipeline;
  CTestBatch m_batch;
};

}  // namespace

void CClassifierEngine::ParseBayesTrainingLine(std::string_view line, bool multiCategory) {
  // The words are already normalised and accepted; doing it again changes nothing.
  ForEachAcceptedWord(line, tokenizer::LineRule::Training, WordFilter(), Scratch(),
                      [&](std::string_view word) { ProcessBayesTrainingWord(word, multiCategory); });
}

void CClassifierEngine::ProcessBayesTrainingWord(std::string_view word, bool multiCategory) {
  // An accepted word is counted for every category of the document (most
  // recent first), or for the one at the front.
  const std::string_view normalized = tokenizer::NormalizeWord(word);
  if (!WordFilter().Accept(normalized)) return;
  for (const auto& record : m_lstDocCategories) {
    m_pBayesModel->AddWord(normalized, record.m_strName);
    if (!multiCategory) break;
  }
}

void CClassifierEngine::ParseBayesTestLine(std::string_view line) {
  ForEachAcceptedWord(line, tokenizer::LineRule::Test, WordFilter(), Scratch(),
                      [&](std::string_view word) { ProcessBayesTestWord(word); });
}

void CClassifierEngine::ProcessBayesTestWord(std::string_view word) {
  const std::string_view normalized = tokenizer::NormalizeWord(word);
  if (WordFilter().Accept(normalized)) m_pBayesModel->ScoreWord(normalized);
}

void CClassifierEngine::TrainBayes() {
  CBayesModel& model = *m_pBayesModel;
  const CPostavke& settings = *m_pPostavke;
  // "Proces učenja u tijeku"
  OpenProgress(kTitle, "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
  const auto reader = OpenCorpusFile(true);
  if (!reader) {
    // Nothing was read: the model stays as it was, its corpus name included.
    CloseFailedPass();
    return;
  }
  model.m_strDataset = CorpusDisplayName();
  // Each training starts from an empty model: counting on top of an earlier
  // training would double the distinct-word counts.
  model.ClearLearned();
  // About one new word per 128 bytes of text (Reuters: 6.5 MB, 53,000
  // words), at most 65,536: the index of a large corpus still grows.
  model.m_Dictionary.ReserveWords(static_cast<size_t>(std::min<uint64_t>(reader->FileSize() / 128, 1 << 16)));
  const int64_t start = settings.m_bNbTimeTraining ? Now() : 0;

  {
    CBayesTrainingActions actions(*this, model);
    RunRecordLoop(*reader, actions, Progress());
    actions.Finish();
  }
  if (CorpusReadFailed(*reader)) {
    // Reading broke off midway: what was counted is no training.
    model.ClearLearned();
    CloseFailedPass();
    return;
  }

  // A stopped pass leaves the model as far as it got; the caller discards it.
  // Code page 1250: č E8, ž 9E, ć E6.
  if (StopNow()) return Progress().Close();
  Progress().SetStatus("Uklanjanje rije\xE8i manjih od n u tijeku");
  Progress().Refresh();
  model.PruneRareWords(settings.m_nMinOccurrences);
  if (StopNow()) return Progress().Close();
  Progress().SetStatus("Brojenje razli\xE8itih rije\xE8i u tijeku");
  Progress().Refresh();
  model.CountDistinctWords();
  if (StopNow()) return Progress().Close();
  Progress().SetStatus("Izra\xE8un vjerojatnosti kategorija u tijeku");
  Progress().Refresh();
  model.ComputeCategoryProbabilities();
  if (StopNow()) return Progress().Close();
  Progress().SetStatus("Izra\xE8un vjerojatnosti rije\xE8i u tijeku");
  Progress().Refresh();
  model.ComputeWordProbabilities();

  if (settings.m_bNbTimeTraining) StoreElapsed(start, model);
  Progress().Close();
}

std::unique_ptr<CClassificationResults> CClassifierEngine::ClassifyBayes() {
  auto results = std::make_unique<CClassificationResults>();
  CBayesModel& model = *m_pBayesModel;
  const CPostavke& settings = *m_pPostavke;
  OpenProgress(kTitle, "Proces klasifikacije u tijeku", "Klasifikacija u toku");
  const auto reader = OpenCorpusFile(false);
  if (!reader) {
    // Nothing was read: an empty result set, without names.
    CloseFailedPass();
    return results;
  }
  results->m_strDataset = CorpusDisplayName();
  results->m_strAlgorithm = kTitle;
  const int64_t start = settings.m_bNbTimeClassification ? Now() : 0;

  {
    CBayesTestActions actions(*this, model, *results);
    RunRecordLoop(*reader, actions, Progress());
    actions.Finish();
  }
  if (CorpusReadFailed(*reader)) {
    CloseFailedPass();
    return results;
  }
  if (StopNow()) {
    Progress().Close();
    return results;  // partial: the caller discards it
  }

  if (settings.m_bNbTimeClassification) StoreElapsed(start, *results);
  Progress().Close();
  return results;
}
