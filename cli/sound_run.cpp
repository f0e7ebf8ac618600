/*
 * Runs one sound-variant classification. The options file, with the flags laid over it, gives the
 * word rules, which go into a private copy of the settings used by the file, memory and stop-word
 * checks and by the engine. The kNN or Bayes classifier, chosen by options.knn, is trained and
 * then classifies. The evaluation of its predictions goes to `out` as a summary, to the evaluation
 * files and to the recorded runs.
 */
#include "cli/sound_run.h"

#include <chrono>
#include <string>

#include "bayes/sound_bayes.h"
#include "cli/cli_evaluation.h"
#include "cli/files_named_twice.h"
#include "cli/memory_check.h"
#include "cli/cli_run.h"
#include "cli/standard_output.h"
#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "engine/text_output.h"
#include "evaluation/evaluation.h"
#include "knn/sound_knn.h"
#include "settings/codepage.h"
#include "settings/sound_options.h"
#include "cli/cli_compare.h"

namespace {

// Elapsed time on the monotonic clock as fractional milliseconds, so 1.25 s gives 1250.0 and a
// change of the wall clock cannot disturb it.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int RunSoundCli(const CliOptions& options, const CPostavke& startingSettings, IMessageSink& messages,
                IProgressSink& progress, std::FILE* out, std::FILE* err) {
  SSoundOptions sound = LoadSoundOptionsFile();
  // The file is loaded first and the flags applied after, so a value given on the command line
  // wins and every flag left unset keeps the file's value.
  ApplySoundFlags(options.sound, options.useStopWords, options.minWordLength, options.minOccurrences, options.k, sound);

  // The corpus and the stop-word file as the faithful run has them; the
  // word rules of the sound variant.
  CPostavke settings = startingSettings;
  if (options.dataset) settings.m_nDataset = *options.dataset;
  // Taken from the merged sound options, not from startingSettings, so the file list, the memory
  // check and the stop words below follow the variant's word rules.
  settings.m_bUseStopWords = sound.useStopWords ? 1 : 0;
  settings.m_nMinWordLength = sound.minWordLength;
  const std::vector<SNamedFile> files = RunFiles(options, settings, kSoundOptionsFileName);
  if (FileNamedTwiceRefused(files, err)) return kCliFileNamedTwice;
  if (OutputCannotBeWrittenRefused(files, err)) return kCliWriteFailed;
  if (MemoryRefused(options, settings, true, err)) return kCliOutOfMemory;

  int status = kCliOk;
  int saveError = 0;
  // A failed save is shown but does not stop the run; the status stays kCliWriteFailed unless a
  // later refusal returns a status of its own.
  if (options.saveSettings && !SaveSoundOptions(kSoundOptionsFileName, sound, &saveError)) {
    messages.ShowMessage(CannotWriteMessage(kSoundOptionsFileName, saveError));
    status = kCliWriteFailed;
  }

  CClassifierEngine engine(progress, messages);
  // The engine keeps a pointer to this local copy; being declared after `settings`, it is
  // destroyed first.
  engine.m_pPostavke = &settings;
  ApplyCorpusOptions(options, engine);
  engine.LoadStopWords();
  if (StopWordsRefused(engine, settings, options, messages)) return kCliEmptyInput;
  const auto noRecords = [&](bool training) { return NoRecordsRefused(engine, training, options, messages); };
  const auto classifier = options.knn ? MakeSoundKnn(sound) : MakeSoundBayes(sound);
  classifier->ReadTestDuringFit(true);  // the test file is classified right after

  const auto trainStart = std::chrono::steady_clock::now();
  const bool trained = classifier->Train(engine);
  const double trainMs = MillisecondsSince(trainStart);
  // A failed Train returns kCliCorpusMissing before the training records are checked; the timing
  // covers Train alone.
  if (!trained) return kCliCorpusMissing;
  if (noRecords(true)) return kCliEmptyInput;
  const auto classifyStart = std::chrono::steady_clock::now();
  const auto predictions = classifier->Classify(engine);
  const double classifyMs = MillisecondsSince(classifyStart);
  if (!predictions) return kCliCorpusMissing;
  if (noRecords(false)) return kCliEmptyInput;

  const CEvaluation evaluation = CEvaluation::Evaluate(*predictions, classifier->Vocabulary().Categories());
  const auto documents = static_cast<int32_t>(predictions->documents.size());
  int32_t decided = 0;
  // A document counts as decided when it got at least one category: of 100 documents with 7 empty
  // decisions, 93 are decided and 7 undecided.
  for (const auto& document : predictions->documents) decided += document.decided.empty() ? 0 : 1;
  const SCategoryScores& micro = evaluation.Micro();
  std::string summary;
  AppendFormat(summary, "Algoritam: %s\nSet: %s\n",
               {cp1250::ToUtf8(classifier->Title()), cp1250::ToUtf8(predictions->dataset)});
  // Točnih / Netočnih count decided (document, category) pairs.
  AppendFormat(summary,
               "Dokumenata: %d\nOdlu\xC4\x8D" "enih: %d\nNeodlu\xC4\x8D" "enih: %d\nTo\xC4\x8Dnih: %d\n"
               "Neto\xC4\x8Dnih: %d\nPreciznost: %.4f\nOdaziv: %.4f\n",
               {documents, decided, documents - decided, micro.truePositives, micro.falsePositives, micro.precision,
                micro.recall});
  // "Odluka: ..." and "Postavke (odabrane unakrsnom provjerom među N): ..." or "Postavke: ..."
  AppendFormat(summary, "Odluka: %s\n", {cp1250::ToUtf8(classifier->DecisionText())});
  // More than one candidate means the settings were picked by cross-validation among that many;
  // otherwise the line says whether the choice was skipped for the number of categories, or just
  // states the settings.
  if (classifier->CandidateCount() > 1) {
    AppendFormat(summary, "Postavke (odabrane unakrsnom provjerom me\xC4\x91u %d): %s\n",
                 {static_cast<int32_t>(classifier->CandidateCount()), cp1250::ToUtf8(classifier->Choice())});
  } else if (classifier->ChoiceSkipped()) {
    // "Postavke (početne: izbor bi trajao predugo za N kategorija): ..."
    AppendFormat(summary, "Postavke (po\xC4\x8D" "etne: izbor bi trajao predugo za %d kategorija): %s\n",
                 {static_cast<int32_t>(classifier->Vocabulary().Categories().size()),
                  cp1250::ToUtf8(classifier->Choice())});
  } else {
    AppendFormat(summary, "Postavke: %s\n", {cp1250::ToUtf8(classifier->Choice())});
  }
  AppendFormat(summary, "Rije\xC4\x8Di: %s\n", {cp1250::ToUtf8(WordRuleTitle(classifier->Chosen().words))});
  // A multi-label classifier always prints this line, even with an F1 of 0; any other prints it
  // only for a positive F1.
  if (classifier->MultiLabel() || classifier->CrossValidatedF1() > 0.0) {
    // A small training file: "... 0.8761 (prosjek 4 ponavljanja s različitim preklopima)".
    AppendFormat(summary, "Mikro F1 unakrsne provjere na skupu za u\xC4\x8D" "enje: %.4f",
                 {classifier->CrossValidatedF1()});
    if (classifier->FoldRepeats() > 1) {
      AppendFormat(summary, " (prosjek %d ponavljanja s razli\xC4\x8Ditim preklopima)",
                   {static_cast<int32_t>(classifier->FoldRepeats())});
    }
    summary += "\n";
  }
  AppendFormat(summary, "Trajanje u\xC4\x8D" "enja: %s ms\nTrajanje klasifikacije: %s ms\n",
               {FormatFixed(trainMs, 1), FormatFixed(classifyMs, 1)});
  summary += F1SummaryLines(evaluation);
  // WriteOut and FlushOut keep their own record of a failed write, so their results are not
  // checked here; the summary is flushed before the evaluation files are written.
  WriteOut(out, summary);
  FlushOut(out);
  if (!WriteEvaluationFiles(evaluation, *predictions, options.reportPath, options.predictionsPath, messages)) {
    status = kCliWriteFailed;
  }
  const SSoundOptions& chosen = classifier->Chosen();  // what "auto" became
  // The recorded values are the resolved ones from Chosen, with the minimum occurrences taken from
  // the field of the algorithm that ran.
  RecordCliRun(evaluation, *predictions, options.knn, true, chosen.k,
               options.knn ? chosen.knnMinOccurrences : chosen.bayesMinOccurrences, chosen.minWordLength,
               chosen.useStopWords, messages);
  return status;
}
