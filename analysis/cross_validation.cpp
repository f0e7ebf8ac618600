/*
 * Runs k-fold cross-validation of one record file through the ordinary engine passes. SplitRecords
 * finds each record's byte span and category line, StratifiedFolds deals the records into folds by
 * category line, and FoldFile writes the training and test file of each fold. RunCrossValidation
 * writes these into a private temporary folder and points the engine's own corpus at them. It then
 * calls RunFold for one training and classification pass, evaluates the predictions and hands each
 * fold's figures to `onFold`. Each repeat reshuffles with seed + repeat, and the engine's previous
 * corpus is put back at the end.
 */
#include "analysis/cross_validation.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>

#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "engine/text_output.h"
#include "evaluation/classification_results.h"
#include "evaluation/evaluation.h"
#include "evaluation/faithful_predictions.h"
#include "engine/text_format.h"
#include "fileio/atomic_output.h"
#include "fileio/atomic_set.h"
#include "fileio/safe_input.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"

// Works line by line. A ".I " line opens a record, and the previous record ends where that line
// begins. The second line after the header becomes the category line: in ".I 5\nfoo\nbar\n" it is
// "bar". Spans keep the raw bytes, CR included.
std::vector<SRecordSpan> SplitRecords(std::string_view text) {
  std::vector<SRecordSpan> records;
  size_t line = 0;
  int32_t lineInRecord = 0;
  while (line < text.size()) {
    size_t end = text.find('\n', line);
    // `next` is past the LF, or the text's end for a last line without one.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(line, end - line);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    // A bare ".I" without the space does not open a record.
    if (content.substr(0, 3) == ".I ") {
      if (!records.empty()) records.back().end = line;
      records.push_back({line, text.size(), {}});
      lineInRecord = 0;
    } else if (!records.empty() && ++lineInRecord == 2) {
      records.back().categories = std::string(content);
    }
    line = next;
  }
  return records;
}

// With fewer than one fold every document gets fold 0. The std::map visits strata in name order,
// so the deal does not depend on the order the strata come in. Example: strata A, A, A, B, B and
// two folds give A's documents 0, 1, 0 and B's 1, 0.
std::vector<int32_t> StratifiedFolds(const std::vector<std::string>& strata, int32_t folds, uint64_t seed) {
  std::vector<int32_t> foldOf(strata.size(), 0);
  if (folds < 1) return foldOf;
  std::map<std::string, std::vector<size_t>> members;  // ordered by stratum
  for (size_t d = 0; d < strata.size(); ++d) members[strata[d]].push_back(d);
  // mt19937_64's sequence is fixed by the standard; the shuffle is our own
  // (the library's distributions may differ between implementations).
  std::mt19937_64 random(seed);
  int64_t turn = 0;
  for (auto& [stratum, documents] : members) {
    // Fisher–Yates shuffle of one stratum's document indices, drawing straight from the engine.
    for (size_t i = documents.size(); i > 1; --i) {
      const size_t j = static_cast<size_t>(random() % i);
      std::swap(documents[i - 1], documents[j]);
    }
    // `turn` is not reset between strata, so each stratum starts at the fold after the one the
    // previous stratum ended on, which keeps fold sizes within one of each other.
    for (const size_t d : documents) foldOf[d] = static_cast<int32_t>(turn++ % folds);
  }
  return foldOf;
}

std::string FoldFile(std::string_view text, const std::vector<SRecordSpan>& records,
                     const std::vector<int32_t>& foldOf, int32_t fold, bool heldOut) {
  std::string out;
  for (size_t r = 0; r < records.size(); ++r) {
    // A record is skipped when its membership in `fold` differs from what is wanted. Text before
    // the first record is never copied.
    if ((foldOf[r] == fold) != heldOut) continue;
    out.append(text.substr(records[r].begin, records[r].end - records[r].begin));
    // A last record without a line end gets one, so that the next starts a line.
    if (!out.empty() && out.back() != '\n') out += "\r\n";
  }
  return out;
}

// Empty input gives 0 and 0. Example {1, 3}: the mean is 2, the squared deviations add up to 2,
// and the deviation is √(2 / 1) ≈ 1.414.
SMeanAndDeviation MeanAndDeviation(const std::vector<double>& values) {
  SMeanAndDeviation result;
  if (values.empty()) return result;
  double sum = 0.0;
  for (const double value : values) sum += value;
  result.mean = sum / static_cast<double>(values.size());
  if (values.size() < 2) return result;
  double squares = 0.0;
  for (const double value : values) squares += (value - result.mean) * (value - result.mean);
  result.deviation = std::sqrt(squares / static_cast<double>(values.size() - 1));
  return result;
}

namespace {

// The system's folder for temporary files ($TMPDIR, or /tmp).
std::string TemporaryRoot() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

// A private folder for the fold files `names`, removed with everything in
// it; a signal that ends the process (Ctrl-C) removes them too.
class CTemporaryFolder {
 public:
  explicit CTemporaryFolder(std::initializer_list<const char*> names) {
    std::string pattern = TemporaryRoot() + "/sortilo-folds-XXXXXX";
    // mkdtemp replaces the XXXXXX and creates the folder. On failure m_path stays empty, which is
    // how the caller sees it.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    m_path = pattern;
    m_slots.push_back(RegisterPendingPath(m_path, true));
    for (const char* name : names) m_slots.push_back(RegisterPendingPath(m_path + "/" + name, false));
  }
  // Errors during removal are absorbed by the error_code. The paths are forgotten only after the
  // folder is gone.
  ~CTemporaryFolder() {
    std::error_code error;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
    for (const int slot : m_slots) ForgetPendingOutput(slot);
  }
  // Copying is deleted so that the folder is removed exactly once.
  CTemporaryFolder(const CTemporaryFolder&) = delete;
  CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::vector<int> m_slots;
};

// Category names in the model's list order.
std::vector<std::string> NamesOf(const CCategoryList& categories) {
  std::vector<std::string> names;
  for (const auto& record : categories.m_lstCategories) names.push_back(record.m_strName);
  return names;
}

// One fold's run on the two files the engine's own corpus names: the
// prediction set and the model's categories, or nothing when it stopped or
// failed.
struct SFoldRun {
  SPredictionSet predictions;
  std::vector<std::string> categories;
};

// Sound classifiers train and classify through their own object. The other path lends the engine a
// model that is local to this function for the pass.
std::optional<SFoldRun> RunFold(CClassifierEngine& engine, const SCrossValidationSetup& setup) {
  SFoldRun run;
  if (setup.sound) {
    auto classifier = setup.knn ? MakeSoundKnn(setup.soundOptions) : MakeSoundBayes(setup.soundOptions);
    // A stop request during training counts as no run, so a partly trained classifier is never
    // used.
    if (!classifier->Train(engine) || engine.PassWasStopped() || engine.Progress().StopRequested()) return std::nullopt;
    auto predictions = classifier->Classify(engine);
    if (!predictions || engine.PassWasStopped()) return std::nullopt;
    run.predictions = std::move(*predictions);
    run.categories = classifier->Vocabulary().Categories();
    return run;
  }
  std::unique_ptr<CClassificationResults> results;
  if (setup.knn) {
    CKnnModel model;
    // The engine's pointer is cleared again before `model` goes out of scope, so the engine never
    // keeps a pointer to a destroyed model.
    engine.m_pKnnModel = &model;
    engine.TrainKnn();
    if (!engine.CorpusWasMissing() && !engine.PassWasStopped()) results = engine.ClassifyKnn();
    // The categories are read even when classification was skipped; the run is then dropped at the
    // check below.
    run.categories = NamesOf(model.m_Categories);
    engine.m_pKnnModel = nullptr;
  } else {
    CBayesModel model;
    engine.m_pBayesModel = &model;
    engine.TrainBayes();
    if (!engine.CorpusWasMissing() && !engine.PassWasStopped()) results = engine.ClassifyBayes();
    run.categories = NamesOf(model.m_Categories);
    engine.m_pBayesModel = nullptr;
  }
  if (!results || engine.CorpusWasMissing() || engine.PassWasStopped()) return std::nullopt;
  run.predictions = PredictionsFromResults(*results);
  return run;
}

}  // namespace

ECrossValidationEnd RunCrossValidation(CClassifierEngine& engine, const std::string& trainingPath,
                                       const std::string& name, const SCrossValidationSetup& setup,
                                       IMessageSink& messages,
                                       const std::function<void(const SFoldFigures&)>& onFold) {
  SInputText input = ReadInputFile(trainingPath, kMaxCorpusBytes);
  if (!input.Ok()) {
    messages.ShowMessage(UnreadableFileMessage(trainingPath, input));
    return ECrossValidationEnd::Failed;
  }
  // A corpus file ends at its first Ctrl-Z, as the passes read it.
  const std::optional<std::string> text = input.text.substr(0, input.text.find('\x1A'));
  input.text.clear();
  // Spans index into `*text`, which therefore must outlive every FoldFile call.
  const std::vector<SRecordSpan> records = SplitRecords(*text);
  std::vector<std::string> strata;
  for (const auto& record : records) strata.push_back(record.categories);
  // `strata` runs parallel to `records`, one category line per document.
  if (records.empty() && !setup.allowEmpty) {
    // "Datoteka %s nema nijednog zapisa; provjera nije započeta."
    messages.ShowMessage(Format("Datoteka %s nema nijednog zapisa; provjera nije zapo\xE8" "eta.", {trainingPath}));
    return ECrossValidationEnd::NoRecords;
  }
  if (!records.empty() && static_cast<size_t>(setup.folds) > records.size()) {
    // A fold without a test document would count as a score of 0.
    // "Preklopa (%s) je više nego dokumenata u datoteci %s (%s); provjera nije započeta."
    messages.ShowMessage(Format("Preklopa (%s) je vi\x9A" "e nego dokumenata u datoteci %s (%s); provjera nije zapo\xE8" "eta.",
                                {std::to_string(setup.folds), trainingPath, std::to_string(records.size())}));
    return ECrossValidationEnd::TooFewDocuments;
  }
  // This lives to the end of the function, so the fold files are removed on every exit, including
  // after a failed or stopped fold.
  const CTemporaryFolder folder({"ucenje.txt", "test.txt"});
  if (folder.Path().empty()) {
    messages.ShowMessage(CannotWriteMessage(TemporaryRoot() + "/sortilo-folds-*", errno));
    return ECrossValidationEnd::Failed;
  }
  // From here on the function has no return until the corpus is restored, so every exit puts the
  // previous corpus back.
  const auto previous = engine.OwnCorpus();
  const std::string trainingFile = folder.Path() + "/ucenje.txt";
  const std::string testFile = folder.Path() + "/test.txt";
  ECrossValidationEnd end = ECrossValidationEnd::Done;
  for (int32_t repeat = 0; repeat < setup.repeats && end == ECrossValidationEnd::Done; ++repeat) {
    const std::vector<int32_t> foldOf = StratifiedFolds(strata, setup.folds, setup.seed + static_cast<uint64_t>(repeat));
    for (int32_t fold = 0; fold < setup.folds; ++fold) {
      if (engine.Progress().StopRequested()) {
        end = ECrossValidationEnd::Stopped;
        break;
      }
      const auto started = std::chrono::steady_clock::now();
      // The training file holds the records outside the fold and the test file the fold's own. A
      // failing write does not skip the other file, so each failure is reported.
      for (const auto& [path, heldOut] : {std::pair{trainingFile, false}, std::pair{testFile, true}}) {
        const int error = WriteFileAtomically(path, FoldFile(*text, records, foldOf, fold, heldOut));
        if (error != 0) {
          messages.ShowMessage(CannotWriteMessage(path, error));
          end = ECrossValidationEnd::Failed;
        }
      }
      if (end != ECrossValidationEnd::Done) break;
      engine.SetOwnCorpus(SOwnCorpus{trainingFile, testFile, name});
      const auto run = RunFold(engine, setup);
      if (!run) {
        // A stop during the pass is told apart from a failure.
        end = engine.PassWasStopped() || engine.Progress().StopRequested() ? ECrossValidationEnd::Stopped
                                                                            : ECrossValidationEnd::Failed;
        break;
      }
      const CEvaluation evaluation = CEvaluation::Evaluate(run->predictions, run->categories);
      SFoldFigures figures;
      figures.repeat = repeat + 1;
      figures.fold = fold + 1;
      // The fold's own documents are the test set and all others the training set.
      figures.testDocuments = static_cast<int32_t>(std::count(foldOf.begin(), foldOf.end(), fold));
      figures.trainingDocuments = static_cast<int32_t>(foldOf.size()) - figures.testDocuments;
      // Assigning through the base class copies the summary figures without touching the fold's
      // own fields.
      static_cast<SSummaryFigures&>(figures) = evaluation.Summary();
      // The time includes writing the fold files as well as the pass.
      figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      onFold(figures);
    }
  }
  engine.SetOwnCorpus(previous);
  return end;
}
