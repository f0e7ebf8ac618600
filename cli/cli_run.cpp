#include "cli/cli_run.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "bayes/bayes_model.h"
#include "cli/sound_run.h"
#include "cli/terminal_sinks.h"
#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "engine/timing.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/codepage.h"
#include "settings/settings_file.h"

namespace {

CPostavke LoadStartingSettings(CStreamMessages& messages) {
  CPostavke settings;  // the defaults of a first start
  const SettingsLoadResult load = LoadSettingsFile(kSettingsFileName, settings);
  if (load.truncated) messages.ShowMessage(kPastEndMessage);
  return settings;
}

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
  bool writeLearnedSwitch;
  bool writeResultsSwitch;
};

// Messages kept back and shown later, in the order they came.
class CHeldMessages final : public IMessageSink {
 public:
  void ShowMessage(std::string_view text) override { m_held.emplace_back(text); }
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
  explicit CRoutedMessages(IMessageSink& target) : m_target(&target) {}
  void ShowMessage(std::string_view text) override { m_target->ShowMessage(text); }
  void Route(IMessageSink& target) { m_target = &target; }

 private:
  IMessageSink* m_target;
};

}  // namespace

int RunCli(const CliOptions& options, std::FILE* out, std::FILE* err) {
  if (!options.directory.empty()) {
    std::error_code ec;
    std::filesystem::current_path(options.directory, ec);
    if (ec) {
      std::fprintf(err, "Mapa %s nije prona\xC4\x91" "ena!\n", options.directory.c_str());
      return kCliBadArguments;
    }
  }
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  CPostavke settings = LoadStartingSettings(messages);
  if (options.sound.sound) return RunSoundCli(options, settings, messages, progress, out);
  ApplyOptions(options, settings);

  int status = kCliOk;
  if (options.saveSettings) {
    const SettingsSaveResult saved = SaveSettingsFile(kSettingsFileName, settings);
    if (!saved.errorMessage.empty()) messages.ShowMessage(saved.errorMessage);
    if (!saved.created || !saved.errorMessage.empty()) status = kCliWriteFailed;
  }

  CRoutedMessages engineMessages(messages);
  CClassifierEngine engine(progress, engineMessages);
  engine.m_pPostavke = &settings;
  CBayesModel bayes;
  CKnnModel knn;
  AlgorithmRun run;
  if (options.knn) {
    engine.m_pKnnModel = &knn;
    knn.SetPlainSearch(options.knnPlain);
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
  engine.LoadStopWords();

  bool corpusMissing = false;
  bool writeFailed = status == kCliWriteFailed;
  const auto trainStart = std::chrono::steady_clock::now();
  run.train();
  const double trainMs = MillisecondsSince(trainStart);
  corpusMissing |= engine.CorpusWasMissing();

  // The learned-data file reads nothing that classification changes, so it
  // is written on a second thread while the test file is classified. The
  // messages of both are held and shown afterwards in the order of a
  // sequential run: the file's first.
  CHeldMessages learnedMessages;
  CHeldMessages classifyMessages;
  std::future<WriteStatus> learnedWrite;
  if (run.writeLearnedSwitch) {
    learnedWrite = std::async(std::launch::async, [&learnedMessages, file = run.learnedFile,
                                                   produce = run.learnedProducer()] {
      return WriteReport(file, learnedMessages, produce);
    });
    engineMessages.Route(classifyMessages);
  }

  const auto classifyStart = std::chrono::steady_clock::now();
  const std::unique_ptr<CClassificationResults> results = run.classify();
  const double classifyMs = MillisecondsSince(classifyStart);
  corpusMissing |= engine.CorpusWasMissing();
  if (learnedWrite.valid()) {
    writeFailed |= learnedWrite.get() != WriteStatus::Written;
    learnedMessages.ShowTo(messages);
    classifyMessages.ShowTo(messages);
    engineMessages.Route(messages);
  }
  if (run.writeResultsSwitch) writeFailed |= results->WriteResultsFile(messages) != WriteStatus::Written;

  const CClassificationResults& r = *results;
  std::string summary;
  AppendFormat(summary, "Algoritam: %s\nSet: %s\n", {cp1250::ToUtf8(r.m_strAlgorithm), cp1250::ToUtf8(r.m_strDataset)});
  AppendFormat(summary,
               "Dokumenata: %d\nOdlu\xC4\x8D" "enih: %d\nNeodlu\xC4\x8D" "enih: %d\nTo\xC4\x8Dnih: %d\n"
               "Neto\xC4\x8Dnih: %d\nPreciznost: %.4f\nOdaziv: %.4f\n",
               {r.m_nDocuments, r.m_nDecided, r.m_nUndecided, r.m_nCorrect, r.m_nIncorrect, r.m_fPrecision,
                r.m_fRecall});
  AppendFormat(summary, "Trajanje u\xC4\x8D" "enja: %s ms", {FormatFixed(trainMs, 1)});
  if (options.time) AppendFormat(summary, " (%s)", {run.trainingDuration()});
  AppendFormat(summary, "\nTrajanje klasifikacije: %s ms", {FormatFixed(classifyMs, 1)});
  if (options.time) AppendFormat(summary, " (%s)", {FormatDuration(r.m_nHours, r.m_nMinutes, r.m_nSeconds)});
  summary += '\n';
  std::fputs(summary.c_str(), out);
  std::fflush(out);

  if (corpusMissing) return kCliCorpusMissing;
  if (writeFailed) return kCliWriteFailed;
  return kCliOk;
}
