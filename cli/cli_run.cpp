/*
 * Runs one batch training and classification of the faithful variant and hands the sound variant
 * to RunSoundCli early. Settings come from the settings file with the command-line options laid
 * over them, and out-of-range values are clamped with a warning. File-conflict, write and memory
 * checks can stop the run before any work. AlgorithmRun gathers the callbacks of the chosen
 * algorithm once, so the later steps need no branching. Training is timed, then classification
 * runs while an optional learned-data report is produced on a second thread. Messages are held and
 * replayed in sequential order, and the summary goes to `out` before the evaluation files are
 * written.
 */
#include "cli/cli_run.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

#include "bayes/bayes_model.h"
#include "cli/cli_compare.h"
#include "cli/cli_evaluation.h"
#include "cli/files_named_twice.h"
#include "cli/memory_check.h"
#include "cli/sound_run.h"
#include "cli/terminal_sinks.h"
#include "cli/standard_output.h"
#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "engine/text_output.h"
#include "engine/timing.h"
#include "fileio/file_errors.h"
#include "evaluation/classification_results.h"
#include "evaluation/faithful_predictions.h"
#include "knn/knn_model.h"
#include "parallel/worker_pool.h"
#include "settings/codepage.h"
#include "settings/settings_file.h"

namespace {

// Starts from the defaults of a default-constructed CPostavke and lets the settings file overwrite
// them. A truncated file and a refused file each add one message, and neither stops the run. For a
// refusal the reason is the system's error text, or a fixed text when `load.error` is 0.
CPostavke LoadStartingSettings(IMessageSink& messages) {
  CPostavke settings;  // the defaults of a first start
  const SettingsLoadResult load = LoadSettingsFile(kSettingsFileName, settings);
  if (load.truncated) messages.ShowMessage(kPastEndMessage);
  if (load.refused) {
    // "Upozorenje: postavke.data nije moguće pročitati (...); koriste se zadane postavke."
    messages.ShowMessage(Format("Upozorenje: %s nije mogu\xE6" "e pro\xE8itati (%s); koriste se zadane postavke.",
                                {kSettingsFileName, load.error != 0 ? ErrorReason(load.error)
                                                                    : std::string("nije obi\xE8na datoteka")}));
  }
  return settings;
}

// A value out of the range the main window can show becomes the nearest one
// it can (an unknown corpus the default one), with one warning line.
void ClampSettings(CPostavke& settings, IMessageSink& messages) {
  // Takes any integer-like field by reference, because the fields differ in type (m_nK is written
  // through an int16_t cast below), and compares it as an int. A value inside the range is left
  // untouched. For example, a k of 20 with the range 1 to 15 becomes 15, and a k of -3 becomes 1;
  // each gives one warning that shows the old value, the range and the new value.
  const auto clamp = [&messages](auto& value, int lowest, int highest, const char* what) {
    const int old = value;
    if (old >= lowest && old <= highest) return;
    const int now = old < lowest ? lowest : highest;
    // Casts back to the field's own type, so the assignment does not narrow implicitly.
    value = static_cast<std::remove_reference_t<decltype(value)>>(now);
    // "Upozorenje: %s iz postavke.data (%d) je izvan raspona %d do %d; koristi se %d."
    messages.ShowMessage(Format("Upozorenje: %s iz postavke.data (%d) je izvan raspona %d do %d; koristi se %d.",
                                {what, old, lowest, highest, now}));
  };
  // These are the ranges of the faithful variant; the 15 here equals KMaximum(false).
  clamp(settings.m_nK, 1, 15, "k");
  clamp(settings.m_nMinWordLength, 2, 10, "najmanja duljina rije\xE8i");
  clamp(settings.m_nMinOccurrences, 1, 7, "najmanji broj pojavljivanja");
  // A corpus number outside 0 to 2 is not clamped to the nearest value but reset to corpus 2,
  // whose display name goes into the warning.
  if (settings.m_nDataset < 0 || settings.m_nDataset > 2) {
    // "Upozorenje: korpus %d iz postavke.data nije poznat; koristi se Medline bez K31."
    messages.ShowMessage(Format("Upozorenje: korpus %d iz postavke.data nije poznat; koristi se %s.",
                                {settings.m_nDataset, CorpusFor(2)->displayName}));
    settings.m_nDataset = 2;
  }
}

// Only options that were actually given overwrite a setting, so an absent optional keeps the
// file's value. The diagnostic and timing switches go to the algorithm chosen by --algorithm only.
// A switch is only ever turned on here, so one that is already on in the file stays on.
void ApplyOptions(const CliOptions& options, CPostavke& settings) {
  if (options.dataset) settings.m_nDataset = *options.dataset;
  if (options.useStopWords) settings.m_bUseStopWords = *options.useStopWords ? 1 : 0;
  if (options.minWordLength) settings.m_nMinWordLength = *options.minWordLength;
  if (options.minOccurrences) settings.m_nMinOccurrences = *options.minOccurrences;
  if (options.k) settings.m_nK = static_cast<int16_t>(*options.k);
  if (options.knn) {
    if (options.writeLearned) settings.m_bKnnWriteLearnedDiag = true;
    if (options.writeResults) settings.m_bKnnWriteResultsDiag = true;
    if (options.time) settings.m_bKnnTimeTraining = settings.m_bKnnTimeClassification = true;
  } else {
    if (options.writeLearned) settings.m_bNbWriteLearnedDiag = true;
    if (options.writeResults) settings.m_bNbWriteResultsDiag = true;
    if (options.time) settings.m_bNbTimeTraining = settings.m_bNbTimeClassification = true;
  }
}

// Measures elapsed time on steady_clock, which is unaffected by changes to the wall clock, and
// returns fractional milliseconds.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The pieces a run needs of either algorithm.
struct AlgorithmRun {
  std::function<void()> train;
  std::function<ReportProducer()> learnedProducer;
  const char* learnedFile;
  std::function<std::unique_ptr<CClassificationResults>()> classify;
  std::function<std::string()> trainingDuration;
  // Copied from the settings after the options were applied, so it reflects both the file and the
  // command line.
  bool writeLearnedSwitch;
  bool writeResultsSwitch;
};

// Messages kept back and shown later, in the order they came.
class CHeldMessages final : public IMessageSink {
 public:
  // Stores a std::string built from the view, since the caller's text need not outlive the call.
  void ShowMessage(std::string_view text) override { m_held.emplace_back(text); }
  // Replays in arrival order and then clears, so a second call shows nothing.
  void ShowTo(IMessageSink& sink) {
    for (const auto& text : m_held) sink.ShowMessage(text);
    m_held.clear();
  }

 private:
  std::vector<std::string> m_held;
};

// Forwards messages to whichever sink is current.
class CRoutedMessages final : public IMessageSink {
 public:
  // The engine is constructed with this object, so Route can divert its messages to a holding sink
  // and back without rebuilding the engine.
  explicit CRoutedMessages(IMessageSink& target) : m_target(&target) {}
  void ShowMessage(std::string_view text) override { m_target->ShowMessage(text); }
  void Route(IMessageSink& target) { m_target = &target; }

 private:
  IMessageSink* m_target;
};

}  // namespace

// The options are applied before clamping, so a value from either the file or the command line
// gets the same clamp and warning.
CPostavke RunSettings(const CliOptions& options, IMessageSink& messages) {
  CPostavke settings = LoadStartingSettings(messages);
  ApplyOptions(options, settings);
  ClampSettings(settings, messages);
  return settings;
}

// Does nothing without --train. Without --name, the corpus is named after the file's stem:
// "data/my.txt" gives "my". The name is converted from UTF-8 to code page 1250, and the test file
// may be empty.
void ApplyCorpusOptions(const CliOptions& options, CClassifierEngine& engine) {
  if (options.trainFile.empty()) return;
  std::string name = options.name;
  if (name.empty()) name = std::filesystem::path(options.trainFile).stem().string();
  engine.SetOwnCorpus(SOwnCorpus{options.trainFile, options.testFile, cp1250::FromUtf8(name)});
}

// Refuses only when all three hold: the stop-word file was not read, the stop-word rule is on, and
// --allow-empty is absent.
bool StopWordsRefused(const CClassifierEngine& engine, const CPostavke& settings, const CliOptions& options,
                      IMessageSink& messages) {
  if (!engine.StopWordsMissing() || settings.m_bUseStopWords == 0 || options.allowEmpty) return false;
  // "Bez stop riječi rezultati bi bili drukčiji; rad je prekinut (--allow-empty ga dopušta)."
  messages.ShowMessage("Bez stop rije\xE8i rezultati bi bili druk\xE8iji; rad je prekinut (--allow-empty ga dopu\x9Ata).");
  return true;
}

// The count refers to whichever file the engine read last. `training` only chooses which corpus
// path the message names.
bool NoRecordsRefused(const CClassifierEngine& engine, bool training, const CliOptions& options,
                      IMessageSink& messages) {
  if (engine.RecordsInLastFile() > 0 || options.allowEmpty) return false;
  // "Datoteka %s nema nijednog zapisa; rad je prekinut (--allow-empty ga dopušta)."
  messages.ShowMessage(Format("Datoteka %s nema nijednog zapisa; rad je prekinut (--allow-empty ga dopu\x9Ata).",
                              {engine.CorpusPath(training)}));
  return true;
}

// The worker count is set before the directory change and is set even when that change fails.
// Without --threads it is 0. The error_code overload of current_path turns a failure into a
// message instead of an exception, and every relative path after this resolves against the new
// directory.
bool PrepareRun(const CliOptions& options, std::FILE* err) {
  SetWorkerThreads(options.threads ? static_cast<size_t>(*options.threads) : 0);
  if (options.directory.empty()) return true;
  std::error_code ec;
  std::filesystem::current_path(options.directory, ec);
  if (!ec) return true;
  std::fprintf(err, "Mapa %s nije prona\xC4\x91" "ena!\n", options.directory.c_str());
  return false;
}

int RunCli(const CliOptions& options, std::FILE* out, std::FILE* err) {
  if (!PrepareRun(options, err)) return kCliBadArguments;
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  // Without these resets, a sound k such as 60 would pass through RunSettings, be clamped to 15
  // and produce a warning about a value the sound variant never uses.
  if (options.sound.sound) {
    // The sound variant takes its word rules and k from its own options:
    // the faithful settings give it only the corpus and the stop-word file.
    CliOptions faithful = options;
    faithful.k.reset();
    faithful.minWordLength.reset();
    faithful.minOccurrences.reset();
    faithful.useStopWords.reset();
    return RunSoundCli(options, RunSettings(faithful, messages), messages, progress, out, err);
  }
  CPostavke settings = RunSettings(options, messages);
  // All named inputs and outputs are checked for conflicts and writability before any work, so a
  // refused run writes nothing.
  const std::vector<SNamedFile> files = RunFiles(options, settings, kSettingsFileName);
  if (FileNamedTwiceRefused(files, err)) return kCliFileNamedTwice;
  if (OutputCannotBeWrittenRefused(files, err)) return kCliWriteFailed;
  if (MemoryRefused(options, settings, true, err)) return kCliOutOfMemory;

  bool writeFailed = false;
  // The settings saved here are the clamped ones. A failure to save does not stop the run; it only
  // makes the final status kCliWriteFailed.
  if (options.saveSettings) {
    const SettingsSaveResult saved = SaveSettingsFile(kSettingsFileName, settings);
    if (!saved.created) messages.ShowMessage(CannotWriteMessage(kSettingsFileName, saved.error));
    else if (!saved.errorMessage.empty()) messages.ShowMessage(saved.errorMessage + "\n(" + ErrorReason(saved.error) + ")");
    writeFailed = !saved.created || !saved.errorMessage.empty();
  }

  CRoutedMessages engineMessages(messages);
  CClassifierEngine engine(progress, engineMessages);
  // The engine keeps a pointer to `settings`, which is declared earlier and so outlives the
  // engine.
  engine.m_pPostavke = &settings;
  ApplyCorpusOptions(options, engine);
  CBayesModel bayes;
  CKnnModel knn;
  AlgorithmRun run;
  if (options.knn) {
    engine.m_pKnnModel = &knn;
    knn.SetPlainSearch(options.knnPlain);
    // Every callback refers to `engine` and `knn` by reference; the branch below does the same
    // with `bayes`.
    run = {[&] { engine.TrainKnn(); }, [&] { return knn.DiagnosticsProducer(); }, CKnnModel::kDiagnosticsFile,
           [&] { return engine.ClassifyKnn(); },
           [&] { return FormatDuration(knn.m_nHours, knn.m_nMinutes, knn.m_nSeconds); },
           settings.m_bKnnWriteLearnedDiag, settings.m_bKnnWriteResultsDiag};
  } else {
    engine.m_pBayesModel = &bayes;
    run = {[&] { engine.TrainBayes(); }, [&] { return bayes.DiagnosticsProducer(); }, CBayesModel::kDiagnosticsFile,
           [&] { return engine.ClassifyBayes(); },
           [&] { return FormatDuration(bayes.m_nHours, bayes.m_nMinutes, bayes.m_nSeconds); },
           settings.m_bNbWriteLearnedDiag, settings.m_bNbWriteResultsDiag};
  }
  // Stop words are loaded and checked before training, so a refused run spends no time on
  // training.
  engine.LoadStopWords();
  if (StopWordsRefused(engine, settings, options, messages)) return kCliEmptyInput;
  // A corpus file without a single record gives figures of nothing.
  const auto noRecords = [&](bool training) { return NoRecordsRefused(engine, training, options, messages); };

  const auto trainStart = std::chrono::steady_clock::now();
  run.train();
  const double trainMs = MillisecondsSince(trainStart);
  // A missing corpus is checked before the record count, so it gives kCliCorpusMissing rather than
  // kCliEmptyInput.
  if (engine.CorpusWasMissing()) return kCliCorpusMissing;
  if (noRecords(true)) return kCliEmptyInput;

  // The learned-data file reads nothing that classification changes, so it
  // is produced on a second thread while the test file is classified; it is
  // put in place only when classification could read its file, since a run
  // that could not read a corpus writes no output. The messages of both are
  // held and shown afterwards in the order of a sequential run: the file's
  // first.
  CHeldMessages learnedMessages;
  CHeldMessages classifyMessages;
  std::unique_ptr<CReportWriter> learnedWriter;
  std::future<void> learnedProduce;
  // When the writer cannot open its file, no thread starts; Finish below still reports the
  // writer's status.
  if (run.writeLearnedSwitch) {
    learnedWriter = std::make_unique<CReportWriter>(run.learnedFile);
    if (learnedWriter->IsOpen()) {
      // The producer is obtained on this thread and captured by value, while the writer is passed
      // as a raw pointer. No return lies between here and the get() below, so the writer outlives
      // the thread.
      learnedProduce = std::async(std::launch::async, [writer = learnedWriter.get(), produce = run.learnedProducer()] {
        produce(writer->Text(), [writer] { writer->Drain(); });
      });
    }
    // Engine messages are diverted only when a second thread runs; otherwise they go straight to
    // `messages`.
    engineMessages.Route(classifyMessages);
  }

  const auto classifyStart = std::chrono::steady_clock::now();
  const std::unique_ptr<CClassificationResults> results = run.classify();
  const double classifyMs = MillisecondsSince(classifyStart);
  // Waits for the producer to finish and rethrows any exception it threw before the writer is
  // finished or abandoned.
  if (learnedProduce.valid()) learnedProduce.get();
  // This is false when the test corpus is missing or has no records; the learned file is then
  // abandoned, so that no output is written.
  const bool classified = !engine.CorpusWasMissing() && !noRecords(false);
  if (learnedWriter) {
    if (classified) {
      const WriteStatus status = learnedWriter->Finish();
      if (status == WriteStatus::CannotCreate) {
        learnedMessages.ShowMessage(CannotWriteMessage(run.learnedFile, learnedWriter->Error()));
      } else if (status == WriteStatus::WriteFailed) {
        learnedMessages.ShowMessage(WriteFailedMessage(run.learnedFile, learnedWriter->Error()));
      }
      // Any status other than Written counts as a failed write, whichever message it gave.
      writeFailed |= status != WriteStatus::Written;
    } else {
      learnedWriter->Abandon();
    }
    // The learned file's messages come first, then classification's, matching a sequential run.
    // The router then points back at `messages` for anything the engine says later.
    learnedMessages.ShowTo(messages);
    classifyMessages.ShowTo(messages);
    engineMessages.Route(messages);
  }
  // Checked again after the writer is settled, with the missing corpus again taking precedence
  // over the empty one.
  if (engine.CorpusWasMissing()) return kCliCorpusMissing;
  if (!classified) return kCliEmptyInput;
  if (run.writeResultsSwitch) writeFailed |= results->WriteResultsFile(messages) != WriteStatus::Written;

  const CClassificationResults& r = *results;
  std::string summary;
  // The algorithm and corpus names are held in code page 1250 and converted for output.
  AppendFormat(summary, "Algoritam: %s\nSet: %s\n", {cp1250::ToUtf8(r.m_strAlgorithm), cp1250::ToUtf8(r.m_strDataset)});
  AppendFormat(summary,
               "Dokumenata: %d\nOdlu\xC4\x8D" "enih: %d\nNeodlu\xC4\x8D" "enih: %d\nTo\xC4\x8Dnih: %d\n"
               "Neto\xC4\x8Dnih: %d\nPreciznost: %.4f\nOdaziv: %.4f\n",
               {r.m_nDocuments, r.m_nDecided, r.m_nUndecided, r.m_nCorrect, r.m_nIncorrect, r.m_fPrecision,
                r.m_fRecall});
  // The measured time is in milliseconds with one decimal. The engine's own hours, minutes and
  // seconds are appended only with --time.
  AppendFormat(summary, "Trajanje u\xC4\x8D" "enja: %s ms", {FormatFixed(trainMs, 1)});
  if (options.time) AppendFormat(summary, " (%s)", {run.trainingDuration()});
  AppendFormat(summary, "\nTrajanje klasifikacije: %s ms", {FormatFixed(classifyMs, 1)});
  if (options.time) AppendFormat(summary, " (%s)", {FormatDuration(r.m_nHours, r.m_nMinutes, r.m_nSeconds)});
  summary += '\n';
  const SPredictionSet predictions = PredictionsFromResults(r);
  // Category names come from the model that actually ran.
  const CEvaluation evaluation =
      CEvaluation::Evaluate(predictions, CategoryNames(options.knn ? knn.m_Categories : bayes.m_Categories));
  summary += F1SummaryLines(evaluation);
  // The summary is written and flushed before the evaluation files, so standard output is complete
  // even when one of those files fails.
  WriteOut(out, summary);
  FlushOut(out);
  writeFailed |= !WriteEvaluationFiles(evaluation, predictions, options.reportPath, options.predictionsPath, messages);
  RecordCliRun(evaluation, predictions, options.knn, false, settings.m_nK, settings.m_nMinOccurrences,
               settings.m_nMinWordLength, settings.m_bUseStopWords != 0, messages);

  // A failed write never cuts the run short; it only changes the exit status.
  return writeFailed ? kCliWriteFailed : kCliOk;
}
