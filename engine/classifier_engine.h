#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/category.h"
#include "engine/corpus.h"
#include "engine/sinks.h"
#include "engine/timing.h"
#include "engine/tokenizer.h"
#include "engine/word_map.h"

class CPostavke;
class CBayesModel;
class CKnnModel;
class CDocumentVector;
class CClassificationResults;

// Runs every pass over a corpus file: reads the training or test file of the
// selected corpus record by record, hands text lines to the tokenizer and
// accepted words to the model of the running algorithm, reports progress,
// and times the pass on request. The naive Bayes passes are defined in the
// bayes library, the k-NN passes in the knn library; this library holds what
// they share. The engine never owns a model or the settings.
class CClassifierEngine {
 public:
  CClassifierEngine(IProgressSink& progress, IMessageSink& messages);
  virtual ~CClassifierEngine() = default;
  CClassifierEngine(const CClassifierEngine&) = delete;
  CClassifierEngine& operator=(const CClassifierEngine&) = delete;

  // Appends the lines of the stop-word file (the settings' file name, or
  // "english.stop.txt" when that is empty) to the stop-word list.
  void LoadStopWords();
  // Makes this engine read the corpus files `other` reads, under the same
  // settings (which must outlive both) and stop words, so that a file can
  // be read on another thread: each engine keeps its own sinks and state.
  void ReadLike(const CClassifierEngine& other);
  // Takes what `other` knows of the file its last pass read (records,
  // path, failure) as if this engine had read it.
  void TakeLastFile(const CClassifierEngine& other);
  bool IsStopWord(std::string_view word) const;

  // Naive Bayes passes (bayes library).
  void TrainBayes();
  std::unique_ptr<CClassificationResults> ClassifyBayes();
  void ParseBayesTrainingLine(std::string_view line, bool multiCategory);
  void ProcessBayesTrainingWord(std::string_view word, bool multiCategory);
  void ParseBayesTestLine(std::string_view line);
  void ProcessBayesTestWord(std::string_view word);

  // k-NN passes (knn library).
  void TrainKnn();
  std::unique_ptr<CClassificationResults> ClassifyKnn();
  void ParseKnnLine(std::string_view line, CDocumentVector& vector);
  void ProcessKnnWord(std::string_view word, CDocumentVector& vector);

  // True when the last pass could not read its corpus file (missing,
  // unreadable, not a regular file, too large).
  bool CorpusWasMissing() const { return m_bCorpusMissing; }
  // True when the last pass ended early because the progress sink asked it
  // to stop. A stopped training leaves a partly filled model and a stopped
  // classification a partial result set: the caller discards both.
  bool PassWasStopped() const { return m_bStopped; }
  // True when the last LoadStopWords could not read its file.
  bool StopWordsMissing() const { return m_bStopWordsMissing; }
  // The number of records in the file the last pass read.
  int32_t RecordsInLastFile() const { return m_nRecordsInFile; }

  // Where the named corpora and a relative stop-word file name are looked
  // for; the working directory when empty.
  void SetCorpusFolder(std::string folder) { m_strCorpusFolder = std::move(folder); }
  const std::string& CorpusFolder() const { return m_strCorpusFolder; }
  // A corpus of the user's own, read instead of the named corpus of the
  // settings; nothing for the named corpora.
  void SetOwnCorpus(std::optional<SOwnCorpus> corpus) { m_ownCorpus = std::move(corpus); }
  const std::optional<SOwnCorpus>& OwnCorpus() const { return m_ownCorpus; }
  // The name of the corpus the passes read (empty for an unknown dataset).
  std::string CorpusDisplayName() const;
  // The path of the corpus file a pass reads, as the user is shown it.
  std::string CorpusPath(bool training) const;
  // The path of the stop-word file LoadStopWords reads.
  std::string StopWordsPath() const;

  // Whether a pass may hand the model's side of its work to a second thread
  // (results are the same either way).
  void SetThreaded(bool threaded) { m_bThreaded = threaded; }
  bool Threaded() const { return m_bThreaded; }

  // Replaces the wall clock, for tests of the timing.
  void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

  std::vector<std::string> m_lstStopWords;
  const CPostavke* m_pPostavke = nullptr;
  bool m_bKnnClassifying = false;
  CKnnModel* m_pKnnModel = nullptr;
  // Categories of the training document being read; the most recent at the front.
  std::vector<CCategoryRecord> m_lstDocCategories;
  CBayesModel* m_pBayesModel = nullptr;

  // --- Shared by the passes ---

  IProgressSink& Progress() { return m_progress; }
  CWordFilter WordFilter() const;
  std::string& Scratch() { return m_scratch; }

  // Whether the progress sink asks the running pass to stop; remembered for
  // PassWasStopped.
  bool StopNow();

  // Opens the progress sink with a pass's first texts.
  void OpenProgress(std::string_view title, std::string_view processLine, std::string_view status);

  // Sets the progress range of the corpus, then opens its training or test
  // file for reading in blocks (only a regular file of at most
  // kMaxCorpusBytes). A file that cannot be read gives nothing and keeps its
  // message ("Datoteka %s nije nađena!" with the full path, or what else
  // went wrong) for CloseFailedPass. The progress step is 1 afterwards.
  std::unique_ptr<CLineReader> OpenCorpusFile(bool training);
  // After a pass has read its corpus: true when reading failed before the
  // end (an error, or a file grown past the limit); the pass then counts as
  // one whose corpus could not be read, and its message waits for
  // CloseFailedPass.
  bool CorpusReadFailed(const CLineReader& reader);
  // Ends a pass whose corpus could not be read: closes the progress window,
  // then shows the message.
  void CloseFailedPass();

  // Rebuilds the category records of a training document from its category
  // line, most recent name at the front, and calls `count` for each name in
  // line order.
  template <typename Count>
  void ResetDocCategories(const std::vector<std::string_view>& names, Count&& count) {
    m_lstDocCategories.clear();
    for (const auto name : names) {
      m_lstDocCategories.insert(m_lstDocCategories.begin(), CCategoryRecord(std::string(name), 0));
      count(name);
    }
  }

  int64_t Now() const { return m_clock(); }
  // Stores the time since `start` (whole days dropped) in a model's or a
  // result set's m_nHours, m_nMinutes and m_nSeconds.
  template <typename Timed>
  void StoreElapsed(int64_t start, Timed& target) const {
    const Duration d = Elapsed(start, Now());
    target.m_nHours = d.hours;
    target.m_nMinutes = d.minutes;
    target.m_nSeconds = d.seconds;
  }
  static Duration Elapsed(int64_t start, int64_t end) { return SplitDuration(static_cast<int32_t>(end - start)); }

 private:
  IProgressSink& m_progress;
  // Builds m_stopWordSet from m_lstStopWords.
  void IndexStopWords();

  IMessageSink& m_messages;
  CWordMap<bool> m_stopWordSet;  // the stop-word list as a set, for the filter; keys view the list
  std::string m_scratch;
  bool m_bCorpusMissing = false;
  bool m_bStopped = false;
  bool m_bStopWordsMissing = false;
  int32_t m_nRecordsInFile = 0;
  std::string m_strCorpusFolder;
  std::optional<SOwnCorpus> m_ownCorpus;
  std::string m_strPendingMessage;
  std::string m_strOpenedPath;  // of the corpus file the last pass opened
  bool m_bThreaded = true;
  std::function<int64_t()> m_clock = WallClockSeconds;
};
