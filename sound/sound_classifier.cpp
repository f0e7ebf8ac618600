#include "sound/sound_classifier.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/classifier_engine.h"
#include "engine/document_text.h"
#include "parallel/worker_pool.h"
#include "sound/score_table_pool.h"
#include "sound/test_read_ahead.h"

void ISoundScorer::ScoreFold(const SSoundOptions& candidate, size_t /*fold*/, const std::vector<STermDocument>& documents,
                             const std::vector<size_t>& training, const std::vector<size_t>& heldOut, size_t terms,
                             size_t categories, SScoreTable& out) {
  const auto scorer = With(candidate);
  scorer->Fit(documents, training, terms, categories);
  scorer->Score(documents, heldOut, out);
}

CSoundClassifier::CSoundClassifier(std::unique_ptr<ISoundScorer> scorer, const SSoundOptions& options,
                                   int32_t minOccurrences, std::string title, std::string algorithm)
    : m_prototype(std::move(scorer)),
      m_options(options),
      m_minOccurrences(minOccurrences),
      m_title(std::move(title)),
      m_algorithm(std::move(algorithm)) {}

CSoundClassifier::~CSoundClassifier() = default;

namespace {

const std::vector<STermDocument> kNoDocuments;

// Word occurrences per document, on average.
double MeanWords(const std::vector<STermDocument>& documents) {
  if (documents.empty()) return 0.0;
  double words = 0.0;
  for (const auto& document : documents) {
    for (const auto& [term, count] : document.terms) words += count;
  }
  return words / static_cast<double>(documents.size());
}

}  // namespace

bool CSoundClassifier::Train(CClassifierEngine& engine) {
  // "Proces učenja u tijeku"
  m_testReadAhead.reset();
  engine.OpenProgress(m_title, "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
  m_vocabulary = CTermVocabulary();
  m_trained = false;
  m_thresholds.clear();
  m_crossValidatedF1 = 0.0;
  m_foldRepeats = 1;
  // Pairs left to the folds are offered on short documents only (see
  // Learn): the words alone are read first, and the file again with its
  // pairs only when its documents are short enough. Counting the pairs of
  // a long file costs about as much as reading its words.
  const bool pairsIfShort =
      m_options.wordPairs == SSoundOptions::Toggle::Auto && m_prototype->OffersWordPairs();
  auto documents =
      ReadTrainingDocuments(engine, m_minOccurrences, m_options.words, ReadsPairs() && !pairsIfShort, m_vocabulary);
  if (documents && pairsIfShort && MeanWords(*documents) <= kPairsMeanWords) {
    m_vocabulary = CTermVocabulary();
    documents = ReadTrainingDocuments(engine, m_minOccurrences, m_options.words, true, m_vocabulary);
  }
  if (!documents) {
    engine.CloseFailedPass();  // shows why the file could not be read
    return false;
  }
  m_dataset = engine.CorpusDisplayName();
  Learn(engine, *documents);
  return true;
}

bool CSoundClassifier::ReadsPairs() const {
  return m_options.wordPairs == SSoundOptions::Toggle::On ||
         (m_options.wordPairs == SSoundOptions::Toggle::Auto && m_prototype->OffersWordPairs());
}

void CSoundClassifier::TrainOn(CClassifierEngine& engine, const SSoundCorpus& corpus) {
  m_testReadAhead.reset();
  engine.OpenProgress(m_title, "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
  m_vocabulary = corpus.vocabulary;
  m_trained = false;
  m_thresholds.clear();
  m_crossValidatedF1 = 0.0;
  m_foldRepeats = 1;
  m_dataset = corpus.dataset;
  Learn(engine, corpus.training);
}

void CSoundClassifier::Learn(CClassifierEngine& engine, const std::vector<STermDocument>& withPairs) {
  // With the pairs left to choose, the candidates without them read the
  // documents cut short before the first pair term, and their folds go by
  // numbers of their own (the scorers keep a fold's work by its number).
  const bool hasPairs = m_vocabulary.WordTerms() < m_vocabulary.size();
  std::vector<STermDocument> wordsOnly;
  const bool offerPairs =
      hasPairs && m_options.wordPairs == SSoundOptions::Toggle::Auto && m_prototype->OffersWordPairs();
  if (offerPairs) {
    wordsOnly = WithoutPairs(withPairs, m_vocabulary.WordTerms());
  }
  // Pairs are tried on short documents only (headlines, titles): in longer
  // ones the words themselves carry the context, and the pairs' candidate
  // would cost a third of the run for nothing.
  const bool choosePairs = offerPairs && MeanWords(wordsOnly) <= kPairsMeanWords;
  if (offerPairs && !choosePairs) m_vocabulary.DropPairs();
  const std::vector<STermDocument>& documents = offerPairs && !choosePairs ? wordsOnly : withPairs;
  // Documents without a category teach nothing.
  std::vector<size_t> learned;
  bool severalCategories = false;
  for (size_t d = 0; d < documents.size(); ++d) {
    if (documents[d].categories.empty()) continue;
    learned.push_back(d);
    severalCategories = severalCategories || documents[d].categories.size() > 1;
  }
  const size_t terms = m_vocabulary.size();
  const size_t categories = m_vocabulary.Categories().size();

  // Several categories per document only where the training file has them.
  const bool multi = m_options.decision == SSoundOptions::Decision::Multi ||
                     (m_options.decision == SSoundOptions::Decision::Auto && severalCategories);
  SSoundOptions decided = m_options;
  decided.decision = multi ? SSoundOptions::Decision::Multi : SSoundOptions::Decision::Single;
  auto axes = m_prototype->Axes(decided, terms);
  if (choosePairs) {
    std::vector<ISoundScorer::SettingValue> axis;
    for (const auto pairs : SSoundGrid::kWordPairs) axis.push_back([=](SSoundOptions& o) { o.wordPairs = pairs; });
    axes.push_back(std::move(axis));
  }
  SSoundOptions current = m_options;
  // No pair occurs often enough, or none is offered.
  if (!hasPairs || (m_options.wordPairs == SSoundOptions::Toggle::Auto && !choosePairs)) {
    current.wordPairs = SSoundOptions::Toggle::Off;
  }
  for (const auto& axis : axes) axis.front()(current);
  m_gridSize = 1;
  for (const auto& axis : axes) m_gridSize *= axis.size();
  m_candidates = 1;
  // Each candidate scores every training document for every category once;
  // past the budget the search would take minutes, so the settings stay
  // where it starts (the thresholds are still learned on the folds).
  m_choiceSkipped = !axes.empty() && static_cast<double>(learned.size()) * static_cast<double>(categories) >
                                         kChoiceCellBudget;
  if (m_choiceSkipped) axes.clear();
  m_pairsSearched = choosePairs && !axes.empty() && learned.size() >= 2;
  if ((multi || !axes.empty()) && learned.size() >= 2) {
    // "Unakrsna provjera u tijeku": the settings and the thresholds from
    // scores of held-out folds of the training file, never the test file.
    engine.Progress().SetStatus("Unakrsna provjera u tijeku");
    engine.Progress().Refresh();
    std::vector<std::vector<int32_t>> truth;
    for (const size_t d : learned) truth.push_back(documents[d].categories);
    // A small training file is split several ways, and each candidate
    // rated by the mean over the splits.
    std::vector<SFoldSplit> splits;
    const size_t repeats = ::FoldRepeats(learned.size());
    for (size_t r = 0; r < repeats; ++r) splits.push_back(SplitIntoFolds(learned.size(), m_options.folds, r));
    m_foldRepeats = splits.size();
    // A search along one axis at a time from the start, moving to the best
    // setting of each (a tie keeps the current one), until a round over
    // every axis changes nothing; each setting is cross-validated once.
    // The settings of an axis all start from the same current one, so they
    // are cross-validated together (a few at a time, as their tables of
    // scores allow), and their results taken in the axis' order as if one
    // after another. A stop asked for during a candidate's folds leaves it
    // (and every later one) out and ends the search.
    const std::function<bool()> stopRequested = [&engine] { return engine.Progress().StopRequested(); };
    bool stopped = false;
    std::vector<std::pair<SSoundOptions, double>> tried;
    const auto triedF1 = [&](const SSoundOptions& candidate) -> std::optional<double> {
      for (const auto& [options, f1] : tried) {
        if (options == candidate) return f1;
      }
      return std::nullopt;
    };
    // Candidates cross-validated together: at least one per thread, at
    // most as many as about 64 MiB of tables would hold, were every one of
    // them in progress at once (the pool lends far fewer).
    const double tableBytes = static_cast<double>(splits.size()) * static_cast<double>(learned.size()) *
                              static_cast<double>(std::min(categories, SScoreTable::kMaxKept)) * sizeof(SScoreEntry);
    const size_t together = std::max<size_t>(
        WorkerThreads(), static_cast<size_t>(std::min(64.0 * 1024 * 1024 / std::max(tableBytes, 1.0), 64.0)));
    CScoreTablePool tables(learned.size(), categories, splits.size());
    // Cross-validates those of `candidates` not tried yet and gives the F1
    // of each (in order; nothing from the first one stopped on).
    const auto evaluateAll = [&](const std::vector<SSoundOptions>& candidates) {
      std::vector<SSoundOptions> fresh;
      for (const auto& candidate : candidates) {
        if (!triedF1(candidate) && std::find(fresh.begin(), fresh.end(), candidate) == fresh.end()) {
          fresh.push_back(candidate);
        }
      }
      for (size_t first = 0; first < fresh.size() && !stopped; first += together) {
        if (first > 0 && engine.Progress().StopRequested()) {
          stopped = true;
          break;
        }
        const size_t last = std::min(first + together, fresh.size());
        const std::vector<SSoundOptions> group(fresh.begin() + static_cast<std::ptrdiff_t>(first),
                                               fresh.begin() + static_cast<std::ptrdiff_t>(last));
        m_prototype->KeepFoldsFor(group);
        auto results = CrossValidate(group, documents, choosePairs ? wordsOnly : kNoDocuments, learned, splits,
                                     multi, truth, stopRequested, tables);
        for (size_t i = 0; i < group.size(); ++i) {
          if (!results[i]) {
            stopped = true;
            break;
          }
          tried.emplace_back(group[i], results[i]->f1);
          if (tried.size() == 1 || results[i]->f1 > m_crossValidatedF1) {
            m_crossValidatedF1 = results[i]->f1;
            m_thresholds = std::move(results[i]->thresholds);
          }
        }
      }
      std::vector<std::optional<double>> f1s;
      for (const auto& candidate : candidates) f1s.push_back(triedF1(candidate));
      return f1s;
    };
    std::vector<SSoundOptions> starting{current};
    if (!axes.empty()) {
      // The first axis holds the start: its settings go with it.
      for (const auto& value : axes.front()) {
        SSoundOptions candidate = current;
        value(candidate);
        starting.push_back(candidate);
      }
    }
    const auto startF1 = evaluateAll(starting).front();
    double currentF1 = startF1.value_or(0.0);
    for (int round = 0; round < 4 && !axes.empty() && !stopped; ++round) {
      bool moved = false;
      for (const auto& axis : axes) {
        SSoundOptions best = current;
        std::vector<SSoundOptions> candidates;
        for (const auto& value : axis) {
          SSoundOptions candidate = current;
          value(candidate);
          candidates.push_back(candidate);
        }
        const auto f1s = stopped ? std::vector<std::optional<double>>() : evaluateAll(candidates);
        for (size_t i = 0; i < f1s.size(); ++i) {
          if (!f1s[i]) break;
          if (*f1s[i] > currentF1) {
            currentF1 = *f1s[i];
            best = candidates[i];
          }
        }
        if (!(best == current)) {
          current = best;
          moved = true;
        }
      }
      if (!moved) break;
    }
    m_prototype->EndFolds();
    m_candidates = tried.size();
    // The thresholds kept are those of the best F1 seen, which is current's.
  }
  m_chosen = current;
  m_chosen.decision = multi ? SSoundOptions::Decision::Multi : SSoundOptions::Decision::Single;
  m_scorer = m_prototype->With(m_chosen);
  // Without pairs the model is what it would be had they never been read.
  const bool dropPairs = m_chosen.wordPairs == SSoundOptions::Toggle::Off && hasPairs;
  if (dropPairs && wordsOnly.empty()) wordsOnly = WithoutPairs(withPairs, m_vocabulary.WordTerms());
  if (dropPairs) m_vocabulary.DropPairs();
  const std::vector<STermDocument>& fitted = dropPairs ? wordsOnly : withPairs;

  // "Izračun težina u tijeku"
  engine.Progress().SetStatus("Izra\xE8un te\x9Eina u tijeku");
  engine.Progress().Refresh();
  // The vocabulary is final: the test file is read meanwhile.
  if (m_readTestDuringFit && WorkerThreads() > 1) {
    m_testReadAhead = std::make_unique<CTestReadAhead>(engine, m_chosen.words,
                                                       m_chosen.wordPairs == SSoundOptions::Toggle::On, m_vocabulary);
  }
  m_scorer->Fit(fitted, learned, m_vocabulary.size(), categories);
  m_fittedDocuments.clear();
  if (m_keepDocuments) {
    m_fittedDocuments.reserve(learned.size());
    for (const size_t d : learned) m_fittedDocuments.push_back(fitted[d]);
  }
  m_fittedNumbers.clear();
  for (const size_t d : learned) m_fittedNumbers.push_back(fitted[d].number);
  m_trained = true;
  engine.Progress().Close();
}

std::vector<std::optional<CSoundClassifier::SFoldResult>> CSoundClassifier::CrossValidate(
    const std::vector<SSoundOptions>& candidates, const std::vector<STermDocument>& documents,
    const std::vector<STermDocument>& wordsOnly, const std::vector<size_t>& learned, const std::vector<SFoldSplit>& splits, bool multi,
    const std::vector<std::vector<int32_t>>& truth, const std::function<bool()>& stopRequested,
    CScoreTablePool& tables) {
  const size_t terms = m_vocabulary.size();
  const size_t categories = m_vocabulary.Categories().size();
  const size_t repeats = splits.size();
  // The folds of every split one after another: fold f of split r is fold
  // number r * folds + f for the scorer, which may keep work by that number.
  std::vector<const std::vector<size_t>*> heldOutRows;  // rows of the fold's table
  std::vector<size_t> repeatOf;
  // The training and held-out documents of each fold, as positions of `documents`.
  std::vector<std::vector<size_t>> fitOn, scoreOf;
  for (size_t r = 0; r < repeats; ++r) {
    for (const auto& [training, heldOut] : splits[r].folds) {
      fitOn.emplace_back();
      scoreOf.emplace_back();
      for (const size_t i : training) fitOn.back().push_back(learned[i]);
      for (const size_t i : heldOut) scoreOf.back().push_back(learned[i]);
      heldOutRows.push_back(&heldOut);
      repeatOf.push_back(r);
    }
  }
  const size_t folds = fitOn.size();
  // Every (candidate, fold) is a task of its own, candidate after
  // candidate; each writes the rows of its held-out documents only, in the
  // table of its candidate and split. The task that scores a candidate's
  // last fold learns its thresholds while the other threads go on with the
  // folds of the next candidates, then gives the candidate's tables back.
  std::vector<CScoreTablePool::Set*> setOf(candidates.size(), nullptr);  // taken by a candidate's first fold
  std::mutex setMutex;
  std::vector<std::atomic<size_t>> left(candidates.size());
  for (auto& count : left) count = folds;
  std::vector<std::optional<SFoldResult>> results(candidates.size());
  ParallelFor(
      candidates.size() * folds,
      [&](size_t task) {
        const size_t c = task / folds;
        const size_t f = task % folds;
        CScoreTablePool::Set* set = nullptr;
        {
          const std::lock_guard lock(setMutex);
          if (setOf[c] == nullptr) setOf[c] = tables.Take();
          set = setOf[c];
        }
        SScoreTable rows = SScoreTable::Into((*set)[repeatOf[f]], *heldOutRows[f]);
        if (!wordsOnly.empty() && candidates[c].wordPairs == SSoundOptions::Toggle::Off) {
          m_prototype->ScoreFold(candidates[c], folds + f, wordsOnly, fitOn[f], scoreOf[f], m_vocabulary.WordTerms(),
                                 categories, rows);
        } else {
          m_prototype->ScoreFold(candidates[c], f, documents, fitOn[f], scoreOf[f], terms, categories, rows);
        }
        if (left[c].fetch_sub(1) != 1) return;  // the rows of every fold are in once it reaches 0
        // The thresholds of the first split; the F1 of every split's own, averaged.
        SFoldResult result;
        for (size_t r = 0; r < repeats; ++r) {
          const SScoreTable& table = (*set)[r];
          std::vector<float> thresholds;
          if (multi) thresholds = LearnThresholds(table, truth);
          result.f1 += MicroF1OfDecisions(table, multi ? &thresholds : nullptr, truth);
          if (r == 0) result.thresholds = std::move(thresholds);
        }
        if (repeats > 1) result.f1 /= static_cast<double>(repeats);
        results[c] = std::move(result);
        tables.GiveBack(set);
      },
      stopRequested);
  // Those of candidates stopped before their last fold.
  for (size_t c = 0; c < candidates.size(); ++c) {
    if (setOf[c] != nullptr && !results[c]) tables.GiveBack(setOf[c]);
  }
  return results;
}

std::string CSoundClassifier::Choice() const {
  if (!m_scorer) return std::string();
  std::string text = m_scorer->Describe(m_chosen);
  // "parovi riječi" when they are terms; "bez parova riječi" when the folds left them out.
  if (m_chosen.wordPairs == SSoundOptions::Toggle::On) return text + ", parovi rije\xE8i";
  return m_pairsSearched ? text + ", bez parova rije\xE8i" : text;
}

std::string CSoundClassifier::DecisionText() const {
  // "više kategorija po dokumentu (pragovi unakrsnom provjerom)" or
  // "jedna kategorija po dokumentu", then why.
  std::string text = m_chosen.decision == SSoundOptions::Decision::Multi
                         ? "vi\x9A" "e kategorija po dokumentu (pragovi unakrsnom provjerom)"
                         : "jedna kategorija po dokumentu";
  if (!DecisionFollowsTraining()) return text + ", zadano";
  // "kao u skupu za učenje: neki dokumenti imaju više kategorija" / "svaki dokument ima jednu"
  return text + (m_chosen.decision == SSoundOptions::Decision::Multi
                     ? ", kao u skupu za u\xE8" "enje (neki dokumenti imaju vi\x9A" "e kategorija)"
                     : ", kao u skupu za u\xE8" "enje (svaki dokument ima jednu kategoriju)");
}

void CSoundClassifier::Restore(std::unique_ptr<ISoundScorer> scorer, SLearned learned) {
  m_testReadAhead.reset();
  m_options = learned.options;
  m_chosen = learned.options;
  m_vocabulary = std::move(learned.vocabulary);
  m_thresholds = std::move(learned.thresholds);
  m_crossValidatedF1 = learned.crossValidatedF1;
  m_foldRepeats = 1;  // not kept in model files
  m_pairsSearched = false;
  m_dataset = std::move(learned.dataset);
  m_fittedDocuments = std::move(learned.documents);
  m_fittedNumbers.clear();
  for (const auto& document : m_fittedDocuments) m_fittedNumbers.push_back(document.number);
  std::vector<size_t> all(m_fittedDocuments.size());
  for (size_t d = 0; d < all.size(); ++d) all[d] = d;
  m_scorer = std::move(scorer);
  m_scorer->Fit(m_fittedDocuments, all, m_vocabulary.size(), m_vocabulary.Categories().size());
  if (!m_keepDocuments) std::vector<STermDocument>().swap(m_fittedDocuments);
  m_trained = true;
}

std::optional<SPredictionSet> CSoundClassifier::Classify(CClassifierEngine& engine) {
  if (!m_trained) return std::nullopt;
  engine.OpenProgress(m_title, "Proces klasifikacije u tijeku", "Parsiranje u toku");
  std::optional<std::vector<STermDocument>> documents;
  if (m_testReadAhead) {
    documents = m_testReadAhead->Take(engine);
    m_testReadAhead.reset();
  }
  // Read here when nothing was read ahead, or to tell why the file cannot be read.
  if (!documents) {
    documents =
        ReadTestDocuments(engine, m_chosen.words, m_chosen.wordPairs == SSoundOptions::Toggle::On, m_vocabulary);
  }
  if (!documents) {
    engine.CloseFailedPass();
    return std::nullopt;
  }
  return Decide(engine, *documents);
}

std::optional<SPredictionSet> CSoundClassifier::ClassifyOn(CClassifierEngine& engine, const SSoundCorpus& corpus) {
  if (!m_trained) return std::nullopt;
  engine.OpenProgress(m_title, "Proces klasifikacije u tijeku", "Parsiranje u toku");
  // Pairs the corpus was read with and the training left out are no terms here.
  if (corpus.vocabulary.size() > m_vocabulary.size()) return Decide(engine, WithoutPairs(corpus.test, m_vocabulary.size()));
  return Decide(engine, corpus.test);
}

SPredictionSet CSoundClassifier::Decide(CClassifierEngine& engine, const std::vector<STermDocument>& documents) const {
  engine.Progress().SetStatus("Klasifikacija u toku");
  engine.Progress().Refresh();
  const size_t categories = m_vocabulary.Categories().size();
  std::vector<size_t> all(documents.size());
  for (size_t d = 0; d < all.size(); ++d) all[d] = d;
  SScoreTable table(all.size(), categories);
  m_scorer->Score(documents, all, table);

  SPredictionSet set;
  // "<algorithm> (poboljšana inačica, <settings>, words: <rule>; jedna kategorija | više kategorija)"
  set.algorithm = m_algorithm + " (pobolj\x9A" "ana ina\xE8ica, " + m_scorer->DescribeForReports(m_chosen) +
                  ", words: " + WordRuleForReports(m_chosen.words) +
                  (m_chosen.wordPairs == SSoundOptions::Toggle::On ? ", word pairs" : "") + "; " +
                  (m_chosen.decision == SSoundOptions::Decision::Multi ? "vi\x9A" "e kategorija)" : "jedna kategorija)");
  set.dataset = m_dataset;
  set.documents.reserve(documents.size());
  for (size_t d = 0; d < documents.size(); ++d) set.documents.push_back(Predict(documents[d], table, d));
  engine.Progress().Close();
  return set;
}

SDocumentPrediction CSoundClassifier::Predict(const STermDocument& document, const SScoreTable& table,
                                              size_t row) const {
  const auto& names = m_vocabulary.Categories();
  SDocumentPrediction prediction;
  prediction.number = document.number;
  prediction.trueNames = document.names;
  for (const int32_t c : DecideCategories(table, row, MultiLabel() ? &m_thresholds : nullptr)) {
    prediction.decided.push_back(names[static_cast<size_t>(c)]);
  }
  // The kept scores, best first.
  const SScoreEntry* const kept = table.Kept(row);
  for (size_t i = 0; i < table.KeptCount(); ++i) {
    if (m_scorer->RanksOnlyScoredCategories() && !(kept[i].score > 0.0f)) break;
    prediction.scores.emplace_back(names[static_cast<size_t>(kept[i].category)], kept[i].score);
  }
  return prediction;
}

SDocumentScores CSoundClassifier::ScoreText(const CWordFilter& filter, std::string_view text) const {
  CDocumentTextInMemory memory(text);
  return ScoreText(filter, memory);
}

SDocumentScores CSoundClassifier::ScoreText(const CWordFilter& filter, IDocumentText& text) const {
  SDocumentScores scores;
  if (!m_trained) return scores;
  // The words as the training read them, whatever rule `filter` has.
  const std::vector<STermDocument> documents{
      TextDocument(text, filter.WithWords(m_chosen.words), m_vocabulary,
                   m_chosen.wordPairs == SSoundOptions::Toggle::On, &scores.acceptedWords)};
  for (const auto& [term, count] : documents.front().terms) scores.knownWords += count;
  SScoreTable table(1, m_vocabulary.Categories().size());
  m_scorer->Score(documents, {0}, table);
  const SDocumentPrediction prediction = Predict(documents.front(), table, 0);
  for (const auto& name : prediction.decided) scores.decision += prediction.decided.size() > 1 ? name + ";" : name;
  for (const auto& [name, score] : prediction.scores) scores.ranked.push_back({name, static_cast<double>(score)});
  return scores;
}
