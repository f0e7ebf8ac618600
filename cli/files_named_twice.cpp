/*
 * Collects the files a classification run reads and writes, and refuses runs whose files clash or
 * whose outputs cannot be written. RunFiles builds a throwaway engine with null sinks only to
 * resolve the corpus and stop-word paths the settings and options point to, then appends each
 * output that is a real file. FileNamedTwiceRefused and OutputCannotBeWrittenRefused both take
 * that list, print at most one message on err, and return true when the command has to stop. The
 * output flag on each entry lets the messages tell inputs from outputs.
 */
#include "cli/files_named_twice.h"

#include "bayes/bayes_model.h"
#include "cli/cli_evaluation.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "engine/classifier_engine.h"
#include "engine/sinks.h"
#include "engine/text_output.h"
#include "fileio/atomic_output.h"
#include "settings/codepage.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"

std::vector<SNamedFile> RunFiles(const CliOptions& options, const CPostavke& settings, const std::string& settingsFile) {
  // An engine only to tell the paths its passes would read.
  CNullProgressSink progress;
  CNullMessageSink messages;
  CClassifierEngine engine(progress, messages);
  engine.m_pPostavke = &settings;
  ApplyCorpusOptions(options, engine);
  std::vector<SNamedFile> files;
  // "korpus za učenje", "korpus za provjeru", "popis stop riječi"
  files.push_back({engine.CorpusPath(true), options.trainFile.empty() ? "korpus za u\xC4\x8D" "enje" : "--train", false});
  files.push_back({engine.CorpusPath(false), options.testFile.empty() ? "korpus za provjeru" : "--test", false});
  // Stop words are listed only when the settings use them; an unused stop-word file cannot clash.
  if (settings.m_bUseStopWords != 0) files.push_back({engine.StopWordsPath(), "popis stop rije\xC4\x8Di", false});
  // Empty paths and standard-output names are skipped, so an unset output or one sent to the
  // terminal never counts as a clash.
  const auto output = [&files](const std::string& path, const char* role) {
    if (!path.empty() && !IsStandardOutputName(path)) files.push_back({path, role, true});
  };
  output(options.reportPath, "--report");
  output(options.predictionsPath, "--predictions");
  if (!options.sound.sound) {
    // Diagnostics outputs are listed only outside the sound variant; options.knn picks whether the
    // kNN or the Bayes switches apply.
    const bool learned = options.knn ? settings.m_bKnnWriteLearnedDiag : settings.m_bNbWriteLearnedDiag;
    const bool results = options.knn ? settings.m_bKnnWriteResultsDiag : settings.m_bNbWriteResultsDiag;
    if (learned) output(options.knn ? CKnnModel::kDiagnosticsFile : CBayesModel::kDiagnosticsFile, "--write-learned");
    if (results) output(CClassificationResults::kResultsFile, "--write-results");
  }
  if (options.saveSettings) output(settingsFile, "--save-settings");
  return files;
}

bool FileNamedTwiceRefused(const std::vector<SNamedFile>& files, std::FILE* err) {
  const auto twice = FindFileNamedTwice(files);
  if (!twice) return false;
  const SNamedFile& a = twice->first;
  const SNamedFile& b = twice->second;
  // The wording follows the order of the pair: both written, then a written and b read, and
  // otherwise a read and b written.
  const char* what = a.output && b.output ? "dva izlaza" : a.output ? "izlaz i ulaz" : "ulaz i izlaz";
  // The same path string twice is named once; two different strings that reach one file are both
  // named.
  if (a.path == b.path) {
    // "Datoteka X navedena je dvaput (--report i --predictions: dva izlaza); ništa nije zapisano."
    std::fprintf(err, "Datoteka %s navedena je dvaput (%s i %s: %s); ni\xC5\xA1ta nije zapisano.\n", b.path.c_str(),
                 a.role.c_str(), b.role.c_str(), what);
  } else {
    // "Datoteke X i Y su ista datoteka (...); ništa nije zapisano."
    std::fprintf(err, "Datoteke %s i %s su ista datoteka (%s i %s: %s); ni\xC5\xA1ta nije zapisano.\n",
                 a.path.c_str(), b.path.c_str(), a.role.c_str(), b.role.c_str(), what);
  }
  std::fflush(err);
  return true;
}

bool OutputCannotBeWrittenRefused(const std::vector<SNamedFile>& files, std::FILE* err) {
  for (const SNamedFile& file : files) {
    if (!file.output) continue;
    // Zero means the target can be written. Only the first failing output is reported, and the
    // path goes from UTF-8 to the code page for the message, which is then turned back into UTF-8.
    const int error = OutputTargetError(file.path);
    if (error == 0) continue;
    std::fprintf(err, "%s\n", cp1250::ToUtf8(CannotWriteMessage(cp1250::FromUtf8(file.path), error)).c_str());
    std::fflush(err);
    return true;
  }
  return false;
}
