#include "cli/cli_sweep.h"

#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "cli/cli_evaluation.h"
#include "cli/cli_run.h"
#include "cli/gnu_options.h"
#include "cli/memory_check.h"
#include "cli/terminal_sinks.h"
#include "cli/standard_output.h"
#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"
#include "evaluation/evaluation.h"
#include "evaluation/faithful_predictions.h"
#include "evaluation/report_files.h"
#include "knn/knn_every_k.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "settings/postavke.h"
#include "settings/sound_options.h"
#include "sound/sound_classifier.h"

const char* const kSweepHeader = "k,min_occurrences,min_word_length,micro_p,micro_r,micro_f1,macro_f1,seconds\n";

const char* const kSweepHelp =
    "Upotreba: sortilo-cli sweep [OPCIJE] [--k A-B] [--min-occurrences A-B] [--min-word-length A-B]\n"
    "\n"
    "Pokre\xC4\x87" "e odabrani algoritam za svaku kombinaciju raspona (A-B, ili samo A) i na\n"
    "standardni izlaz ispisuje CSV, redak po postavci:\n"
    "  k,min_occurrences,min_word_length,micro_p,micro_r,micro_f1,macro_f1,seconds\n"
    "Raspon koji nije zadan ostaje na postavci. Brojke retka jednake su onima\n"
    "zasebnog pokretanja s tom postavkom; seconds je vrijeme rada za redak (rad\n"
    "zajedni\xC4\x8Dki vi\xC5\xA1" "e redaka broji se u prvom). Za naivni Bayes stupac k je prazan\n"
    "i --k se ne prima.\n"
    "\n"
    "Prima opcije korpusa, rije\xC4\x8Di i klasifikatora obi\xC4\x8Dnog pokretanja (-C,\n"
    "--dataset, --train, --test, --name, --rule, --algorithm, --knn-plain,\n"
    "--allow-empty); ne pi\xC5\xA1" "e datoteke. Rasponi: --k 1 do 15, --min-occurrences\n"
    "1 do 7, --min-word-length 2 do 10. Stupci su opisani u docs/reports.md.\n"
    "\n"
    "--variant sound (i opcije pobolj\xC5\xA1" "ane ina\xC4\x8Dice: --bayes-model, --alpha,\n"
    "--tfidf, --no-tfidf, --sublinear-tf, --no-sublinear-tf, --knn-features,\n"
    "--decision, --folds) pokre\xC4\x87" "e pobolj\xC5\xA1" "anu ina\xC4\x8Dicu algoritma; raspon koji\n"
    "nije zadan ostaje na njezinoj postavci (postavke-varijante.ini ili njezine\n"
    "zadane vrijednosti: k 60, najmanji broj pojavljivanja 3 za naivni Bayes i 1\n"
    "za k-NN, pravilo stopwords), --k ide do 1000. Redak je jednak zasebnom\n"
    "pokretanju s --variant sound i tom postavkom; svaki k u\xC4\x8Di svoje pragove na\n"
    "preklopima, a pretra\xC5\xBE" "ivanje susjeda najve\xC4\x87" "eg k slu\xC5\xBEi svim manjima.\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti\n"
    "  2  datoteku korpusa nije mogu\xC4\x87" "e pro\xC4\x8Ditati\n"
    "  4  nema stop rije\xC4\x8Di ili korpus nema nijednog zapisa (bez --allow-empty)\n"
    "  5  nema dovoljno memorije\n"
    "  7  standardni izlaz nije mogu\xC4\x87" "e zapisati (pun disk, zatvoren izlaz)\n";

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The figures of one row.
SSummaryFigures FiguresOf(const CEvaluation& evaluation) { return evaluation.Summary(); }

SSummaryFigures FiguresOf(const CClassificationResults& results, const CCategoryList& categories) {
  return FiguresOf(CEvaluation::Evaluate(PredictionsFromResults(results), CategoryNames(categories)));
}

bool PrintRow(std::FILE* out, std::optional<int> k, int minOccurrences, int minWordLength,
              const SSummaryFigures& figures, double seconds) {
  std::string row = k ? std::to_string(*k) : std::string();
  for (const int value : {minOccurrences, minWordLength}) {
    row += ',';
    row += std::to_string(value);
  }
  for (const double value : {figures.microPrecision, figures.microRecall, figures.microF1, figures.macroF1}) {
    row += ',';
    row += RealText(value);
  }
  row += ',';
  row += FormatFixed(seconds, 3);
  row += '\n';
  return WriteOut(out, row) && FlushOut(out);
}

// The rows of a sweep on standard output: the header before the first, and
// each computed row remembered by (minimum occurrences, k or 0), so that the
// rows of a minimum word length the word filter ignores repeat them.
class CSweepRows {
 public:
  explicit CSweepRows(std::FILE* out) : m_out(out) {}

  // False once standard output has failed: the sweep stops then.
  bool Print(std::optional<int> k, int minimum, int length, const SSummaryFigures& figures, double seconds) {
    if (!m_headerPrinted) WriteOut(m_out, kSweepHeader);
    m_headerPrinted = true;
    m_first[{minimum, k.value_or(0)}] = figures;
    return PrintRow(m_out, k, minimum, length, figures, seconds);
  }

  // The rows of the first length again, under `length`, taking no time.
  bool RepeatFirst(int length, const std::vector<int>& minima, const std::vector<int>& ks, bool knn) {
    for (const int minimum : minima) {
      if (!knn && !PrintRow(m_out, std::nullopt, minimum, length, m_first[{minimum, 0}], 0.0)) return false;
      for (const int k : knn ? ks : std::vector<int>{}) {
        if (!PrintRow(m_out, k, minimum, length, m_first[{minimum, k}], 0.0)) return false;
      }
    }
    return true;
  }

 private:
  std::FILE* m_out;
  bool m_headerPrinted = false;
  std::map<std::pair<int, int>, SSummaryFigures> m_first;
};

std::vector<int> Values(const std::optional<std::pair<int, int>>& range, int setting) {
  if (!range) return {setting};
  std::vector<int> values;
  for (int v = range->first; v <= range->second; ++v) values.push_back(v);
  return values;
}

// An engine on the sweep's settings with its stop words and corpus; gives
// false (message shown) when the run cannot go on without stop words.
bool PrepareEngine(CClassifierEngine& engine, CPostavke& settings, const CliOptions& options, IMessageSink& messages) {
  engine.m_pPostavke = &settings;
  ApplyCorpusOptions(options, engine);
  engine.LoadStopWords();
  return !StopWordsRefused(engine, settings, options, messages);
}

// The status after a pass: 0 when it read a file with records (or empty
// ones are allowed).
int PassStatus(const CClassifierEngine& engine, bool training, const CliOptions& options, IMessageSink& messages) {
  if (engine.CorpusWasMissing()) return kCliCorpusMissing;
  return NoRecordsRefused(engine, training, options, messages) ? kCliEmptyInput : kCliOk;
}

// The sweep of a sound variant. Each setting of the word rules reads the
// corpus once; every k of it then trains and classifies on that reading (its
// own thresholds learned on the folds) and shares the neighbour searches of
// the largest k. A row is what a separate run with the setting gives.
int RunSoundSweep(const CliOptions& options, const SSweepRanges& ranges, CPostavke settings, IProgressSink& progress,
                  IMessageSink& messages, std::FILE* out) {
  // The options file, the command line over it, as a run has them.
  SSoundOptions sound = LoadSoundOptions(kSoundOptionsFileName);
  ApplySoundFlags(options.sound, options.useStopWords, options.minWordLength, options.minOccurrences, options.k, sound);
  settings.m_bUseStopWords = sound.useStopWords ? 1 : 0;
  const std::vector<int> ks = Values(ranges.k, sound.k);
  const std::vector<int> minima =
      Values(ranges.minOccurrences, options.knn ? sound.knnMinOccurrences : sound.bayesMinOccurrences);
  const std::vector<int> lengths = Values(ranges.minWordLength, sound.minWordLength);
  const std::optional<int> noK;
  const std::string title = (options.knn ? MakeSoundKnn(sound) : MakeSoundBayes(sound))->Title();

  CSweepRows rows(out);
  const bool lengthMatters = !sound.useStopWords;

  for (const int length : lengths) {
    if (!lengthMatters && length != lengths.front()) {
      if (!rows.RepeatFirst(length, minima, ks, options.knn)) return kCliOutputFailed;
      continue;
    }
    settings.m_nMinWordLength = length;
    sound.minWordLength = length;
    for (const int minimum : minima) {
      const auto start = Clock::now();
      sound.bayesMinOccurrences = sound.knnMinOccurrences = minimum;
      CClassifierEngine engine(progress, messages);
      if (!PrepareEngine(engine, settings, options, messages)) return kCliEmptyInput;
      // The corpus as a run reads it: training file, then test file.
      SSoundCorpus corpus;
      engine.OpenProgress(title, "Proces u\xE8" "enja u tijeku", "Parsiranje u toku");
      auto training = ReadTrainingDocuments(engine, minimum, corpus.vocabulary);
      if (!training) {
        engine.CloseFailedPass();
        return kCliCorpusMissing;
      }
      engine.Progress().Close();
      if (const int status = PassStatus(engine, true, options, messages)) return status;
      corpus.training = std::move(*training);
      corpus.dataset = engine.CorpusDisplayName();
      engine.OpenProgress(title, "Proces klasifikacije u tijeku", "Parsiranje u toku");
      auto test = ReadTestDocuments(engine, corpus.vocabulary);
      if (!test) {
        engine.CloseFailedPass();
        return kCliCorpusMissing;
      }
      engine.Progress().Close();
      if (const int status = PassStatus(engine, false, options, messages)) return status;
      corpus.test = std::move(*test);

      const auto lists = options.knn ? std::make_shared<CSoundKnnNeighbourLists>(static_cast<size_t>(ks.back()))
                                     : nullptr;
      for (const int k : options.knn ? ks : std::vector<int>{0}) {
        const auto rowStart = Clock::now();
        sound.k = options.knn ? k : sound.k;
        const auto classifier = options.knn ? MakeSoundKnn(sound, lists) : MakeSoundBayes(sound);
        classifier->TrainOn(engine, corpus);
        const auto predictions = classifier->ClassifyOn(engine, corpus);
        if (!predictions) return kCliCorpusMissing;
        const CEvaluation evaluation = CEvaluation::Evaluate(*predictions, corpus.vocabulary.Categories());
        // Reading the corpus counts in the first row of the minimum.
        const double seconds = SecondsSince(k == ks.front() || !options.knn ? start : rowStart);
        if (!rows.Print(options.knn ? std::optional<int>(k) : noK, minimum, length, FiguresOf(evaluation), seconds)) {
          return kCliOutputFailed;
        }
      }
    }
  }
  return kCliOk;
}

}  // namespace

std::optional<std::pair<CliOptions, SSweepRanges>> ParseSweepOptions(const std::vector<std::string>& args,
                                                                    std::string& error) {
  const auto parsed = ParseGnuOptions(args, RunOptionSpecs(), error);
  if (!parsed) return std::nullopt;
  if (!parsed->positional.empty()) {
    error = "neo\xC4\x8D" "ekivan argument " + parsed->positional.front();
    return std::nullopt;
  }
  CliOptions options;
  SSweepRanges ranges;
  for (const auto& option : parsed->options) {
    const std::string_view name = option.name;
    const auto range = [&](std::optional<std::pair<int, int>>& target, int lowest, int highest) {
      target = ParseIntRange(option.value, lowest, highest);
      if (!target) {
        error = "opcija --" + std::string(name) + " prima raspon A-B (ili broj) od " + std::to_string(lowest) +
                " do " + std::to_string(highest);
      }
      return target.has_value();
    };
    bool ok = true;
    if (name == "k") {
      // Its range depends on the variant, checked with the whole set.
      ranges.k = ParseIntRange(option.value, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max());
      if (!ranges.k) error = KRangeText(options.sound.sound, true);
      ok = ranges.k.has_value();
    }
    else if (name == "min-occurrences") ok = range(ranges.minOccurrences, 1, 7);
    else if (name == "min-word-length") ok = range(ranges.minWordLength, 2, 10);
    else if (name == "write-learned" || name == "write-results" || name == "report" || name == "predictions" ||
             name == "save-settings" || name == "time" || name == "version") {
      error = "opcija --" + std::string(name) + " ne ide uz sweep";
      ok = false;
    } else {
      ok = ApplyRunOption(option, options, error) == EOptionUse::Applied;
    }
    if (!ok) return std::nullopt;
  }
  if (options.help) return std::pair{options, ranges};
  if (!CheckRunOptions(options, error)) return std::nullopt;
  if (!options.knn && ranges.k) {
    error = "opcija --k vrijedi samo za --algorithm knn";
    return std::nullopt;
  }
  // The sound k-NN goes further than the faithful one's 15.
  if (ranges.k && (ranges.k->first < 1 || ranges.k->second > KMaximum(options.sound.sound))) {
    error = KRangeText(options.sound.sound, true);
    return std::nullopt;
  }
  return std::pair{options, ranges};
}

int RunSweep(const CliOptions& options, const SSweepRanges& ranges, std::FILE* out, std::FILE* err) {
  if (!EnterDirectory(options, err)) return kCliBadArguments;
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  CPostavke settings = RunSettings(options, messages);
  if (MemoryRefused(options, settings, true, err)) return kCliOutOfMemory;
  if (options.sound.sound) return RunSoundSweep(options, ranges, settings, progress, messages, out);
  const std::vector<int> ks = Values(ranges.k, settings.m_nK);
  const std::vector<int> minima = Values(ranges.minOccurrences, settings.m_nMinOccurrences);
  const std::vector<int> lengths = Values(ranges.minWordLength, settings.m_nMinWordLength);
  const int kMax = ks.back();
  const std::optional<int> noK;

  // The header comes with the first row, so that a sweep that cannot read
  // its corpus prints nothing on `out`.
  CSweepRows rows(out);
  // Under the stop-word rule the word filter ignores the minimum word
  // length, so every further length repeats the rows of the first.
  const bool lengthMatters = settings.m_bUseStopWords == 0;

  for (const int length : lengths) {
    settings.m_nMinWordLength = length;
    if (!lengthMatters && length != lengths.front()) {
      if (!rows.RepeatFirst(length, minima, ks, options.knn)) return kCliOutputFailed;
      continue;
    }
    if (options.knn) {
      // Training reads the corpus once for every minimum: a larger minimum
      // re-weights the same vectors, which gives exactly the vectors a
      // training with that minimum gives (a kept word's weight depends only
      // on its counts).
      CClassifierEngine engine(progress, messages);
      CKnnModel model;
      engine.m_pKnnModel = &model;
      model.SetPlainSearch(options.knnPlain);
      if (!PrepareEngine(engine, settings, options, messages)) return kCliEmptyInput;
      for (size_t m = 0; m < minima.size(); ++m) {
        const auto start = Clock::now();
        settings.m_nMinOccurrences = minima[m];
        if (m == 0) {
          engine.TrainKnn();
          if (const int status = PassStatus(engine, true, options, messages)) return status;
        } else {
          model.ComputeWeights(minima[m]);
        }
        const auto sets = ClassifyKnnForEveryK(engine, kMax);
        if (const int status = PassStatus(engine, false, options, messages)) return status;
        for (const int k : ks) {
          const auto rowStart = Clock::now();
          const SSummaryFigures figures = FiguresOf(*sets[static_cast<size_t>(k - 1)], model.m_Categories);
          // The training and the search count in the first row of the minimum.
          if (!rows.Print(k, minima[m], length, figures, SecondsSince(k == ks.front() ? start : rowStart))) {
            return kCliOutputFailed;
          }
        }
      }
      continue;
    }
    for (const int minimum : minima) {
      const auto start = Clock::now();
      settings.m_nMinOccurrences = minimum;
      CClassifierEngine engine(progress, messages);
      CBayesModel model;
      engine.m_pBayesModel = &model;
      if (!PrepareEngine(engine, settings, options, messages)) return kCliEmptyInput;
      engine.TrainBayes();
      if (const int status = PassStatus(engine, true, options, messages)) return status;
      const auto results = engine.ClassifyBayes();
      if (const int status = PassStatus(engine, false, options, messages)) return status;
      if (!rows.Print(noK, minimum, length, FiguresOf(*results, model.m_Categories), SecondsSince(start))) {
        return kCliOutputFailed;
      }
    }
  }
  return kCliOk;
}

int RunSweepCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::string error;
  const auto parsed = ParseSweepOptions(args, error);
  if (!parsed) {
    std::fprintf(err, "sortilo-cli sweep: %s\n(sortilo-cli sweep --help za pomo\xC4\x87)\n", error.c_str());
    return kCliBadArguments;
  }
  if (parsed->first.help) {
    WriteOut(out, kSweepHelp);
    return kCliOk;
  }
  return RunSweep(parsed->first, parsed->second, out, err);
}
