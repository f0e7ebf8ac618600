// The naive Bayes training and classification passes of the engine.
#include "bayes/bayes_model.h"
#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"
#include "settings/postavke.h"

namespace {

constexpr const char* kTitle = "Naivni Bayesov klasifikator";

// Reads a training file into the model: categories per record, every
// accepted word once per category of its document.
class CBayesTrainingActions final : public IRecordActions {
 public:
  CBayesTrainingActions(CClassifierEngine& engine, CBayesModel& model)
      : m_engine(engine), m_model(model), m_filter(engine.WordFilter()) {}

  void OnHeader(std::string_view, CLineReader& reader) override {
    ReadLineOrEmpty(reader);  // the skipped line
    const std::string_view categoryLine = ReadLineOrEmpty(reader);
    m_engine.ResetDocCategories(SplitCategoryLine(categoryLine),
                                [this](std::string_view name) { m_model.AddCategoryDocument(name); });
    m_multiCategory = categoryLine.find(';') != std::string_view::npos;
    // Positions of the document's categories, most recent first, as the
    // counting step walks them.
    m_categories.clear();
    for (const auto& record : m_engine.m_lstDocCategories) {
      m_categories.push_back(m_model.m_Categories.IndexOf(record.m_strName));
      if (!m_multiCategory) break;
    }
  }

  void OnTextLine(std::string_view line) override {
    if (m_categories.empty()) return;
    ForEachAcceptedHashedWord(line, tokenizer::LineRule::Training, m_filter, m_engine.Scratch(),
                              [this](std::string_view word, uint64_t hash) {
                                m_model.AddWordForCategories(word, hash, m_categories);
                              });
  }

  void OnEndOfText() override {}

 private:
  CClassifierEngine& m_engine;
  CBayesModel& m_model;
  CWordFilter m_filter;
  bool m_multiCategory = false;  // keeps its value from record to record
  std::vector<int32_t> m_categories;
};

// Scores and decides every test record into a result set.
class CBayesTestActions final : public IRecordActions {
 public:
  CBayesTestActions(CClassifierEngine& engine, CBayesModel& model, CClassificationResults& results)
      : m_engine(engine), m_model(model), m_results(results), m_filter(engine.WordFilter()) {}

  void OnHeader(std::string_view header, CLineReader& reader) override {
    m_outcome = std::make_unique<CDocumentOutcome>();
    m_outcome->m_nNumber = ParseDocumentNumber(header);
    m_model.ResetScores();
    ReadLineOrEmpty(reader);
    m_outcome->m_strTrueCategories = std::string(ReadLineOrEmpty(reader));
  }

  void OnTextLine(std::string_view line) override {
    ForEachAcceptedHashedWord(line, tokenizer::LineRule::Test, m_filter, m_engine.Scratch(),
                              [this](std::string_view word, uint64_t hash) { m_model.ScoreWord(word, hash); });
  }

  void OnEndOfText() override {
    if (!m_outcome) return;
    m_outcome->m_strClassified = m_model.Decide();
    m_results.RecordOutcome(std::move(m_outcome), m_model.m_Categories);
  }

 private:
  CClassifierEngine& m_engine;
  CBayesModel& m_model;
  CClassificationResults& m_results;
  CWordFilter m_filter;
  std::unique_ptr<CDocumentOutcome> m_outcome;
};

}  // namespace

void CClassifierEngine::ParseBayesTrainingLine(std::string_view line, bool multiCategory) {
  ForEachAcceptedWord(line, tokenizer::LineRule::Training, WordFilter(), Scratch(),
                      [&](std::string_view word) { ProcessBayesTrainingWord(word, multiCategory); });
}

void CClassifierEngine::ProcessBayesTrainingWord(std::string_view word, bool multiCategory) {
  // Called with a word the filter accepted: counted for every category of
  // the document (most recent first), or for the one at the front.
  for (const auto& record : m_lstDocCategories) {
    m_pBayesModel->AddWord(word, record.m_strName);
    if (!multiCategory) break;
  }
}

void CClassifierEngine::ParseBayesTestLine(std::string_view line) {
  ForEachAcceptedWord(line, tokenizer::LineRule::Test, WordFilter(), Scratch(),
                      [&](std::string_view word) { ProcessBayesTestWord(word); });
}

void CClassifierEngine::ProcessBayesTestWord(std::string_view word) { m_pBayesModel->ScoreWord(word); }

void CClassifierEngine::TrainBayes() {
  CBayesModel& model = *m_pBayesModel;
  const CPostavke& settings = *m_pPostavke;
  // "Proces učenja u tijeku"
  OpenProgress(kTitle, "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
  const auto text = OpenCorpusFile(true);
  if (!text) {
    // Nothing was read: the model stays as it was, its corpus name included.
    Progress().Close();
    return;
  }
  if (const auto corpus = CorpusFor(settings.m_nDataset)) model.m_strDataset = corpus->displayName;
  // Each training starts from an empty model: counting on top of an earlier
  // training would double the distinct-word counts.
  model.ClearLearned();
  const int64_t start = settings.m_bNbTimeTraining ? Now() : 0;

  CBayesTrainingActions actions(*this, model);
  CLineReader reader(*text);
  RunRecordLoop(reader, actions, Progress());

  // Code page 1250: č E8, ž 9E, ć E6.
  Progress().SetStatus("Uklanjanje rije\xE8i manjih od n u tijeku");
  Progress().Refresh();
  model.PruneRareWords(settings.m_nMinOccurrences);
  Progress().SetStatus("Brojenje razli\xE8itih rije\xE8i u tijeku");
  Progress().Refresh();
  model.CountDistinctWords();
  Progress().SetStatus("Izra\xE8un vjerojatnosti kategorija u tijeku");
  Progress().Refresh();
  model.ComputeCategoryProbabilities();
  Progress().SetStatus("Izra\xE8un vjerojatnosti rije\xE8i u tijeku");
  Progress().Refresh();
  model.ComputeWordProbabilities();

  if (settings.m_bNbTimeTraining) {
    const Duration d = Elapsed(start, Now());
    model.m_nHours = d.hours;
    model.m_nMinutes = d.minutes;
    model.m_nSeconds = d.seconds;
  }
  Progress().Close();
}

std::unique_ptr<CClassificationResults> CClassifierEngine::ClassifyBayes() {
  auto results = std::make_unique<CClassificationResults>();
  CBayesModel& model = *m_pBayesModel;
  const CPostavke& settings = *m_pPostavke;
  OpenProgress(kTitle, "Proces klasifikacije u tijeku", "Klasifikacija u toku");
  const auto text = OpenCorpusFile(false);
  if (!text) {
    // Nothing was read: an empty result set, without names.
    Progress().Close();
    return results;
  }
  if (const auto corpus = CorpusFor(settings.m_nDataset)) results->m_strDataset = corpus->displayName;
  results->m_strAlgorithm = kTitle;
  const int64_t start = settings.m_bNbTimeClassification ? Now() : 0;

  CBayesTestActions actions(*this, model, *results);
  CLineReader reader(*text);
  RunRecordLoop(reader, actions, Progress());

  if (settings.m_bNbTimeClassification) {
    const Duration d = Elapsed(start, Now());
    results->m_nHours = d.hours;
    results->m_nMinutes = d.minutes;
    results->m_nSeconds = d.seconds;
  }
  Progress().Close();
  return results;
}
