/*
 * Runs one classifier once per combination of minimum word length, minimum occurrences and k, and
 * hands the host one row of summary figures per combination. RunSettingsSweep skips empty ranges,
 * and CSweep takes the faithful or the sound path. CSweepRows completes each row's setting and
 * time and remembers the rows of the first length, so it can replay them when the stop-word rule
 * makes the length irrelevant. The host prepares every fresh engine and judges each pass, and it
 * may refuse any row; any refusal or stop ends the sweep at once.
 */
#include "analysis/sweep.h"

#include <chrono>
#include <map>
#include <memory>

#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"
#include "evaluation/evaluation.h"
#include "evaluation/faithful_predictions.h"
#include "evaluation/report_files.h"
#include "knn/knn_every_k.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "sound/sound_classifier.h"

// The column order matches SweepCsvRow; the k column is left empty for naive Bayes.
const char* const kSweepHeader = "k,min_occurrences,min_word_length,micro_p,micro_r,micro_f1,macro_f1,seconds\n";

std::string SweepCsvRow(const SSweepRow& r) {
  // A naive Bayes row with minimum 2 and length 3 begins ",2,3," because k is empty.
  std::string row = r.k ? std::to_string(*r.k) : std::string();
  for (const int value : {r.minOccurrences, r.minWordLength}) {
    row += ',';
    row += std::to_string(value);
  }
  for (const double value : {r.microPrecision, r.microRecall, r.microF1, r.macroF1}) {
    row += ',';
    row += RealText(value);
  }
  row += ',';
  row += FormatFixed(r.seconds, 3);
  row += '\n';
  return row;
}

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock, so changes to the wall clock can't distort the times.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

SSweepRow RowOf(const CEvaluation& evaluation) {
  SSweepRow row;
  // Only the summary-figure base is copied; the setting and the seconds stay at their defaults
  // until Give fills them.
  static_cast<SSummaryFigures&>(row) = evaluation.Summary();
  return row;
}

SSweepRow RowOf(const CClassificationResults& results, const CCategoryList& categories) {
  std::vector<std::string> names;
  names.reserve(categories.m_lstCategories.size());
  // Names in the model's category-list order, which is the order the evaluation uses.
  for (const auto& record : categories.m_lstCategories) names.push_back(record.m_strName);
  return RowOf(CEvaluation::Evaluate(PredictionsFromResults(results), names));
}

// Hands the rows on, each computed row remembered by (minimum occurrences,
// k or 0), so that the rows of a minimum word length the word filter
// ignores repeat them.
class CSweepRows {
 public:
  explicit CSweepRows(ISweepHost& host) : m_host(host) {}

  bool Give(std::optional<int> k, int minimum, int length, SSweepRow row, double seconds) {
    row.k = k;
    row.minOccurrences = minimum;
    row.minWordLength = length;
    row.seconds = seconds;
    // Naive Bayes is stored under k 0. Later lengths overwrite these entries, but RepeatFirst is
    // only called when every length after the first is skipped, so it reads rows of the first
    // length.
    m_first[{minimum, k.value_or(0)}] = row;
    return m_host.Row(row);
  }

  // The rows of the first length again, under `length`, taking no time.
  bool RepeatFirst(int length, const std::vector<int>& minima, const std::vector<int>& ks, bool knn) {
    for (const int minimum : minima) {
      for (const int k : knn ? ks : std::vector<int>{0}) {
        // The key always exists: the first length gave a row for every minimum and k before any
        // repeat, so operator[] never adds an empty row here.
        SSweepRow row = m_first[{minimum, k}];
        row.k = knn ? std::optional<int>(k) : std::nullopt;
        row.minOccurrences = minimum;
        row.minWordLength = length;
        row.seconds = 0.0;
        if (!m_host.Row(row)) return false;
      }
    }
    return true;
  }

 private:
  ISweepHost& m_host;
  std::map<std::pair<int, int>, SSweepRow> m_first;
};

class CSweep {
 public:
  CSweep(const SSweepSetup& setup, IProgressSink& progress, IMessageSink& messages, ISweepHost& host)
      : m_setup(setup), m_progress(progress), m_messages(messages), m_host(host), m_rows(host) {}

  ESweepEnd Run() { return m_setup.sound ? RunSound() : RunFaithful(); }

 private:
  // After a pass: stopped, refused or on.
  ESweepEnd After(const CClassifierEngine& engine, bool training) {
    // A stop, whether seen by the engine or asked for through the sink, ends as Stopped before the
    // host is consulted.
    if (engine.PassWasStopped() || m_progress.StopRequested()) return ESweepEnd::Stopped;
    return m_host.AfterPass(engine, training);
  }

  ESweepEnd RunFaithful() {
    CPostavke settings = m_setup.settings;
    const std::vector<int>& ks = m_setup.ks;
    const std::vector<int>& minima = m_setup.minima;
    // The last k is taken as the largest. The index sets[k - 1] below then needs every k to be
    // between 1 and that last value.
    const int kMax = ks.back();
    // Under the stop-word rule the word filter ignores the minimum word
    // length, so every further length repeats the rows of the first.
    const bool lengthMatters = settings.m_bUseStopWords == 0;
    for (const int length : m_setup.lengths) {
      // The length is stored before the repeat check; a repeated length never reaches an engine.
      settings.m_nMinWordLength = length;
      if (!lengthMatters && length != m_setup.lengths.front()) {
        if (!m_rows.RepeatFirst(length, minima, ks, m_setup.knn)) return ESweepEnd::RowRefused;
        continue;
      }
      if (m_setup.knn) {
        // Training reads the corpus once for every minimum: a larger minimum
        // re-weights the same vectors, which gives exactly the vectors a
        // training with that minimum gives (a kept word's weight depends only
        // on its counts).
        CClassifierEngine engine(m_progress, m_messages);
        CKnnModel model;
        engine.m_pKnnModel = &model;
        engine.m_pPostavke = &settings;
        model.SetPlainSearch(m_setup.knnPlain);
        if (!m_host.PrepareEngine(engine)) return ESweepEnd::Refused;
        for (size_t m = 0; m < minima.size(); ++m) {
          const auto start = Clock::now();
          // This is set before TrainKnn, so training uses the first minimum; later minima only
          // re-weight the trained vectors.
          settings.m_nMinOccurrences = minima[m];
          if (m == 0) {
            engine.TrainKnn();
            if (const ESweepEnd end = After(engine, true); end != ESweepEnd::Done) return end;
          } else {
            model.ComputeWeights(minima[m]);
          }
          // One search up to kMax gives a result set for every k: k = 1 reads sets[0], and k =
          // kMax reads the last set.
          const auto sets = ClassifyKnnForEveryK(engine, kMax);
          if (const ESweepEnd end = After(engine, false); end != ESweepEnd::Done) return end;
          for (const int k : ks) {
            const auto rowStart = Clock::now();
            const SSweepRow row = RowOf(*sets[static_cast<size_t>(k - 1)], model.m_Categories);
            // The training and the search count in the first row of the minimum.
            if (!m_rows.Give(k, minima[m], length, row, SecondsSince(k == ks.front() ? start : rowStart))) {
              return ESweepEnd::RowRefused;
            }
          }
        }
        // Skips the naive Bayes loop, which would otherwise train again for this length.
        continue;
      }
      for (const int minimum : minima) {
        const auto start = Clock::now();
        settings.m_nMinOccurrences = minimum;
        // Naive Bayes gets a fresh engine and model, and a full training, for each minimum.
        CClassifierEngine engine(m_progress, m_messages);
        CBayesModel model;
        engine.m_pBayesModel = &model;
        engine.m_pPostavke = &settings;
        if (!m_host.PrepareEngine(engine)) return ESweepEnd::Refused;
        engine.TrainBayes();
        if (const ESweepEnd end = After(engine, true); end != ESweepEnd::Done) return end;
        const auto results = engine.ClassifyBayes();
        if (const ESweepEnd end = After(engine, false); end != ESweepEnd::Done) return end;
        if (!m_rows.Give(std::nullopt, minimum, length, RowOf(*results, model.m_Categories), SecondsSince(start))) {
          return ESweepEnd::RowRefused;
        }
      }
    }
    return ESweepEnd::Done;
  }

  // Each setting of the word rules reads the corpus once; every k of it
  // then trains and classifies on that reading (its own thresholds learned
  // on the folds) and shares the neighbour searches of the largest k.
  ESweepEnd RunSound() {
    SSoundOptions sound = m_setup.soundOptions;
    CPostavke settings = m_setup.settings;
    // Here the stop-word rule comes from the sound options and replaces the one in setup.settings.
    settings.m_bUseStopWords = sound.useStopWords ? 1 : 0;
    const bool knn = m_setup.knn;
    const std::vector<int>& ks = m_setup.ks;
    const std::vector<int>& minima = m_setup.minima;
    // The classifier is built only to give the progress window its title.
    const std::string title = (knn ? MakeSoundKnn(sound) : MakeSoundBayes(sound))->Title();
    const bool lengthMatters = !sound.useStopWords;
    for (const int length : m_setup.lengths) {
      if (!lengthMatters && length != m_setup.lengths.front()) {
        if (!m_rows.RepeatFirst(length, minima, ks, knn)) return ESweepEnd::RowRefused;
        continue;
      }
      settings.m_nMinWordLength = length;
      sound.minWordLength = length;
      for (const int minimum : minima) {
        const auto start = Clock::now();
        // Both variants' minimum-occurrence options take the same range value.
        sound.bayesMinOccurrences = sound.knnMinOccurrences = minimum;
        CClassifierEngine engine(m_progress, m_messages);
        engine.m_pPostavke = &settings;
        if (!m_host.PrepareEngine(engine)) return ESweepEnd::Refused;
        // The corpus as a run reads it: training file, then test file.
        SSoundCorpus corpus;
        // Naive Bayes leaves the pairs out unless they are asked for.
        const bool pairs = sound.wordPairs == SSoundOptions::Toggle::On ||
                           (sound.wordPairs == SSoundOptions::Toggle::Auto && knn);
        engine.OpenProgress(title, "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
        // Only training applies the minimum. The test read reuses the vocabulary that training
        // filled, which is why training must come first.
        auto training = ReadTrainingDocuments(engine, minimum, sound.words, pairs, corpus.vocabulary);
        if (!training) {
          engine.CloseFailedPass();
          // A failed read counts as Stopped when a stop was asked for, and otherwise as a missing
          // corpus.
          return engine.PassWasStopped() || m_progress.StopRequested() ? ESweepEnd::Stopped : ESweepEnd::CorpusMissing;
        }
        engine.Progress().Close();
        if (const ESweepEnd end = After(engine, true); end != ESweepEnd::Done) return end;
        corpus.training = std::move(*training);
        corpus.dataset = engine.CorpusDisplayName();
        engine.OpenProgress(title, "Proces klasifikacije u tijeku", "Parsiranje u toku");
        auto test = ReadTestDocuments(engine, sound.words, pairs, corpus.vocabulary);
        if (!test) {
          engine.CloseFailedPass();
          return engine.PassWasStopped() || m_progress.StopRequested() ? ESweepEnd::Stopped : ESweepEnd::CorpusMissing;
        }
        engine.Progress().Close();
        if (const ESweepEnd end = After(engine, false); end != ESweepEnd::Done) return end;
        corpus.test = std::move(*test);

        const auto lists =
            knn ? std::make_shared<CSoundKnnNeighbourLists>(static_cast<size_t>(ks.back())) : nullptr;
        for (const int k : knn ? ks : std::vector<int>{0}) {
          const auto rowStart = Clock::now();
          // For naive Bayes the loop runs once with k 0 and leaves sound.k as it was.
          sound.k = knn ? k : sound.k;
          const auto classifier = knn ? MakeSoundKnn(sound, lists) : MakeSoundBayes(sound);
          classifier->TrainOn(engine, corpus);
          if (m_progress.StopRequested()) return ESweepEnd::Stopped;
          const auto predictions = classifier->ClassifyOn(engine, corpus);
          if (m_progress.StopRequested()) return ESweepEnd::Stopped;
          // The stop checks come first, so a classification cut short reads as Stopped rather than
          // CorpusMissing.
          if (!predictions) return ESweepEnd::CorpusMissing;
          const CEvaluation evaluation = CEvaluation::Evaluate(*predictions, corpus.vocabulary.Categories());
          // Reading the corpus counts in the first row of the minimum.
          const double seconds = SecondsSince(k == ks.front() || !knn ? start : rowStart);
          if (!m_rows.Give(knn ? std::optional<int>(k) : std::nullopt, minimum, length, RowOf(evaluation), seconds)) {
            return ESweepEnd::RowRefused;
          }
        }
      }
    }
    return ESweepEnd::Done;
  }

  const SSweepSetup& m_setup;
  IProgressSink& m_progress;
  IMessageSink& m_messages;
  ISweepHost& m_host;
  CSweepRows m_rows;
};

}  // namespace

ESweepEnd RunSettingsSweep(const SSweepSetup& setup, IProgressSink& progress, IMessageSink& messages,
                           ISweepHost& host) {
  // Any empty range ends at once as Done, with no row and no call to the host.
  if (setup.ks.empty() || setup.minima.empty() || setup.lengths.empty()) return ESweepEnd::Done;
  return CSweep(setup, progress, messages, host).Run();
}
