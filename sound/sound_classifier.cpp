#include "sound/sound_classifier.h"

#include <algorithm>

#include "engine/classifier_engine.h"

std::vector<std::unique_ptr<ISoundScorer>> ISoundScorer::Candidates(size_t /*terms*/) const {
  std::vector<std::unique_ptr<ISoundScorer>> candidates;
  candidates.push_back(Fresh());
  return candidates;
}

CSoundClassifier::CSoundClassifier(std::unique_ptr<ISoundScorer> scorer, const SSoundOptions& options,
                                   int32_t minOccurrences, std::string title, std::string algorithm)
    : m_prototype(std::move(scorer)),
      m_options(options),
      m_minOccurrences(minOccurrences),
      m_title(std::move(title)),
      m_algorithm(std::move(algorithm)) {}

bool CSoundClassifier::Train(CClassifierEngine& engine) {
  // "Proces učenja u tijeku"
  engine.OpenProgress(m_title, "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
  m_vocabulary = CTermVocabulary();
  m_trained = false;
  m_thresholds.clear();
  m_crossValidatedF1 = 0.0;
  auto documents = ReadTrainingDocuments(engine, m_minOccurrences, m_vocabulary);
  if (!documents) {
    engine.CloseFailedPass();  // shows why the file could not be read
    return false;
  }
  m_dataset = engine.CorpusDisplayName();
  Learn(engine, *documents);
  return true;
}

void CSoundClassifier::TrainOn(CClassifierEngine& engine, const SSoundCorpus& corpus) {
  engine.OpenProgress(m_title, "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
  m_vocabulary = corpus.vocabulary;
  m_trained = false;
  m_thresholds.clear();
  m_crossValidatedF1 = 0.0;
  m_dataset = corpus.dataset;
  Learn(engine, corpus.training);
}

void CSoundClassifier::Learn(CClassifierEngine& engine, const std::vector<STermDocument>& documents) {
  // Documents without a category teach nothing.
  std::vector<size_t> learned;
  for (size_t d = 0; d < documents.size(); ++d) {
    if (!documents[d].categories.empty()) learned.push_back(d);
  }
  const size_t terms = m_vocabulary.size();
  const size_t categories = m_vocabulary.Categories().size();

  const bool multi = m_options.decision == SSoundOptions::Decision::Multi;
  auto candidates = m_prototype->Candidates(terms);
  if ((multi || candidates.size() > 1) && learned.size() >= 2) {
    // "Unakrsna provjera u tijeku": thresholds, and the choice among the
    // candidates, from scores of held-out folds.
    engine.Progress().SetStatus("Unakrsna provjera u tijeku");
    engine.Progress().Refresh();
    std::vector<std::vector<int32_t>> truth;
    for (const size_t d : learned) truth.push_back(documents[d].categories);
    size_t best = 0;
    for (size_t candidate = 0; candidate < candidates.size(); ++candidate) {
      const ISoundScorer& scorer = *candidates[candidate];
      const SScoreTable table = CrossValidatedScores(
          learned.size(), categories, m_options.folds,
          [&](const std::vector<size_t>& training, const std::vector<size_t>& heldOut, SScoreTable& out) {
            std::vector<size_t> fitOn, scoreOf;
            for (const size_t i : training) fitOn.push_back(learned[i]);
            for (const size_t i : heldOut) scoreOf.push_back(learned[i]);
            const auto fold = scorer.Fresh();
            fold->Fit(documents, fitOn, terms, categories);
            fold->Score(documents, scoreOf, out);
          });
      std::vector<float> thresholds;
      if (multi) thresholds = LearnThresholds(table, truth);
      std::vector<std::vector<int32_t>> decided;
      for (size_t i = 0; i < learned.size(); ++i) {
        decided.push_back(DecideCategories(table.Row(i), categories, multi ? &thresholds : nullptr));
      }
      const double f1 = MicroF1(decided, truth);
      if (candidate == 0 || f1 > m_crossValidatedF1) {
        best = candidate;
        m_crossValidatedF1 = f1;
        m_thresholds = std::move(thresholds);
      }
    }
    m_scorer = std::move(candidates[best]);
  } else {
    m_scorer = std::move(candidates.front());
  }

  // "Izračun težina u tijeku"
  engine.Progress().SetStatus("Izra\xE8un te\x9Eina u tijeku");
  engine.Progress().Refresh();
  m_scorer->Fit(documents, learned, terms, categories);
  m_fittedDocuments.clear();
  if (m_keepDocuments) {
    m_fittedDocuments.reserve(learned.size());
    for (const size_t d : learned) m_fittedDocuments.push_back(documents[d]);
  }
  m_fittedNumbers.clear();
  for (const size_t d : learned) m_fittedNumbers.push_back(documents[d].number);
  m_trained = true;
  engine.Progress().Close();
}

void CSoundClassifier::Restore(std::unique_ptr<ISoundScorer> scorer, SLearned learned) {
  m_options = learned.options;
  m_vocabulary = std::move(learned.vocabulary);
  m_thresholds = std::move(learned.thresholds);
  m_crossValidatedF1 = learned.crossValidatedF1;
  m_dataset = std::move(learned.dataset);
  m_fittedDocuments = std::move(learned.documents);
  m_fittedNumbers.clear();
  for (const auto& document : m_fittedDocuments) m_fittedNumbers.push_back(document.number);
  std::vector<size_t> all(m_fittedDocuments.size());
  for (size_t d = 0; d < all.size(); ++d) all[d] = d;
  m_scorer = std::move(scorer);
  m_scorer->Fit(m_fittedDocuments, all, m_vocabulary.size(), m_vocabulary.Categories().size());
  if (!m_keepDocuments) m_fittedDocuments = {};
  m_trained = true;
}

std::optional<SPredictionSet> CSoundClassifier::Classify(CClassifierEngine& engine) {
  if (!m_trained) return std::nullopt;
  engine.OpenProgress(m_title, "Proces klasifikacije u tijeku", "Parsiranje u toku");
  const auto documents = ReadTestDocuments(engine, m_vocabulary);
  if (!documents) {
    engine.CloseFailedPass();
    return std::nullopt;
  }
  return Decide(engine, *documents);
}

std::optional<SPredictionSet> CSoundClassifier::ClassifyOn(CClassifierEngine& engine, const SSoundCorpus& corpus) {
  if (!m_trained) return std::nullopt;
  engine.OpenProgress(m_title, "Proces klasifikacije u tijeku", "Parsiranje u toku");
  return Decide(engine, corpus.test);
}

SPredictionSet CSoundClassifier::Decide(CClassifierEngine& engine, const std::vector<STermDocument>& documents) const {
  engine.Progress().SetStatus("Klasifikacija u toku");
  engine.Progress().Refresh();
  const size_t categories = m_vocabulary.Categories().size();
  std::vector<size_t> all(documents.size());
  for (size_t d = 0; d < all.size(); ++d) all[d] = d;
  SScoreTable table;
  table.categories = categories;
  table.scores.assign(all.size() * categories, 0.0f);
  m_scorer->Score(documents, all, table);

  SPredictionSet set;
  set.algorithm = m_algorithm;
  set.dataset = m_dataset;
  set.documents.reserve(documents.size());
  for (size_t d = 0; d < documents.size(); ++d) set.documents.push_back(Predict(documents[d], table.Row(d)));
  engine.Progress().Close();
  return set;
}

SDocumentPrediction CSoundClassifier::Predict(const STermDocument& document, const float* row) const {
  const auto& names = m_vocabulary.Categories();
  const size_t categories = names.size();
  SDocumentPrediction prediction;
  prediction.number = document.number;
  prediction.trueNames = document.names;
  for (const int32_t c : DecideCategories(row, categories, MultiLabel() ? &m_thresholds : nullptr)) {
    prediction.decided.push_back(names[static_cast<size_t>(c)]);
  }
  std::vector<int32_t> order(categories);
  for (size_t c = 0; c < categories; ++c) order[c] = static_cast<int32_t>(c);
  std::stable_sort(order.begin(), order.end(), [row](int32_t a, int32_t b) { return row[a] > row[b]; });
  for (const int32_t c : order) {
    if (m_scorer->RanksOnlyScoredCategories() && !(row[c] > 0.0f)) break;
    prediction.scores.emplace_back(names[static_cast<size_t>(c)], row[c]);
  }
  return prediction;
}

SDocumentScores CSoundClassifier::ScoreText(const CWordFilter& filter, std::string_view text) const {
  SDocumentScores scores;
  if (!m_trained) return scores;
  const std::vector<STermDocument> documents{TextDocument(text, filter, m_vocabulary)};
  SScoreTable table;
  table.categories = m_vocabulary.Categories().size();
  table.scores.assign(table.categories, 0.0f);
  m_scorer->Score(documents, {0}, table);
  const SDocumentPrediction prediction = Predict(documents.front(), table.Row(0));
  for (const auto& name : prediction.decided) scores.decision += prediction.decided.size() > 1 ? name + ";" : name;
  for (const auto& [name, score] : prediction.scores) scores.ranked.push_back({name, static_cast<double>(score)});
  return scores;
}
