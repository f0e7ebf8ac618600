/*
 * Holds the file handling that the training and classification passes share. It resolves the
 * stop-word and corpus paths against the corpus folder, loads the stop-word list and indexes it as
 * a set, and opens corpus files after a counting read. A corpus failure is not shown where it
 * happens: OpenCorpusFile and CorpusReadFailed store the message, and CloseFailedPass closes the
 * progress sink before showing it. OpenProgress clears the stop flag that StopNow sets.
 */
#include "engine/classifier_engine.h"

#include <filesystem>

#include "engine/text_format.h"
#include "settings/postavke.h"

CClassifierEngine::CClassifierEngine(IProgressSink& progress, IMessageSink& messages)
    : m_progress(progress), m_messages(messages) {}

namespace {

// A relative name is joined under the folder, so "data" and "x.txt" give "data/x.txt". An empty
// folder or name, or a name starting with '/', comes back unchanged.
std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty() || name.front() == '/') return name;
  return (std::filesystem::path(folder) / name).string();
}

// The full path of a file, for messages.
std::string ShownPath(const std::string& path) {
  if (path.empty()) return path;
  // If no absolute path can be formed, the given path is shown. Otherwise "." and ".." parts are
  // removed, so "a/./b/../c.txt" under "/w" shows as "/w/a/c.txt".
  std::error_code ec;
  const auto full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

}  // namespace

std::string CClassifierEngine::StopWordsPath() const {
  std::string name = m_pPostavke != nullptr ? m_pPostavke->m_strStopWordsFile : std::string();
  if (name.empty()) name = "english.stop.txt";
  return InFolder(m_strCorpusFolder, name);
}

void CClassifierEngine::LoadStopWords() {
  const std::string path = StopWordsPath();
  SInputText input = ReadInputFile(path, kMaxListBytes);
  // Set on every call, so the flag describes the latest load; on failure the list and the set stay
  // as they were.
  m_bStopWordsMissing = !input.Ok();
  if (!input.Ok()) {
    // "Datoteka %s nije nađena! Nisu učitane stop riječi!", or what else
    // kept the file from being read.
    m_messages.ShowMessage(UnreadableFileMessage(ShownPath(path), input) + " Nisu u\xE8itane stop rije\xE8i!");
    return;
  }
  const size_t eof = input.text.find('\x1A');
  if (eof != std::string::npos) input.text.resize(eof);
  const std::optional<std::string> text(std::move(input.text));
  // Lines are appended, so a second call adds the words again.
  CLineReader reader(*text);
  while (const auto line = reader.Next()) m_lstStopWords.emplace_back(*line);
  // The set views the list's strings: rebuild it now that the list is complete.
  IndexStopWords();
}

void CClassifierEngine::IndexStopWords() {
  // Cleared first because the old keys may view strings the list no longer holds in the same
  // place.
  m_stopWordSet.Clear();
  for (const auto& word : m_lstStopWords) {
    // A word listed twice is inserted once.
    if (m_stopWordSet.Find(word) == nullptr) m_stopWordSet.Insert(word, true);
  }
}

void CClassifierEngine::ReadLike(const CClassifierEngine& other) {
  m_pPostavke = other.m_pPostavke;
  m_strCorpusFolder = other.m_strCorpusFolder;
  m_ownCorpus = other.m_ownCorpus;
  m_lstStopWords = other.m_lstStopWords;
  m_bStopWordsMissing = other.m_bStopWordsMissing;
  // The set is rebuilt rather than copied, since copied keys would view the strings of `other`'s
  // list.
  IndexStopWords();
}

void CClassifierEngine::TakeLastFile(const CClassifierEngine& other) {
  m_bCorpusMissing = other.m_bCorpusMissing;
  m_nRecordsInFile = other.m_nRecordsInFile;
  m_strOpenedPath = other.m_strOpenedPath;
  m_strPendingMessage = other.m_strPendingMessage;
}

bool CClassifierEngine::IsStopWord(std::string_view word) const { return m_stopWordSet.Find(word) != nullptr; }

CWordFilter CClassifierEngine::WordFilter() const {
  // Needs m_pPostavke set.
  return CWordFilter(m_pPostavke->m_bUseStopWords != 0, m_pPostavke->m_nMinWordLength, m_stopWordSet);
}

bool CClassifierEngine::StopNow() {
  // The flag stays true until OpenProgress clears it, so every later check in the pass also ends
  // it.
  if (m_progress.StopRequested()) m_bStopped = true;
  return m_bStopped;
}

void CClassifierEngine::OpenProgress(std::string_view title, std::string_view processLine, std::string_view status) {
  m_bStopped = false;
  m_progress.Open();
  m_progress.SetTexts(title, processLine, "STATUS:", status);
  m_progress.Refresh();
}

std::string CClassifierEngine::CorpusDisplayName() const {
  // A corpus of the user's own wins over the dataset in the settings.
  if (m_ownCorpus) return m_ownCorpus->name;
  const auto corpus = CorpusFor(m_pPostavke->m_nDataset);
  return corpus ? std::string(corpus->displayName) : std::string();
}

std::string CClassifierEngine::CorpusPath(bool training) const {
  // Own corpus paths are used as given, not joined under the corpus folder.
  if (m_ownCorpus) return training ? m_ownCorpus->trainingPath : m_ownCorpus->testPath;
  const auto corpus = CorpusFor(m_pPostavke->m_nDataset);
  if (!corpus) return std::string();
  return InFolder(m_strCorpusFolder, training ? corpus->trainingFile : corpus->testFile);
}

std::unique_ptr<CLineReader> CClassifierEngine::OpenCorpusFile(bool training) {
  // Cleared so nothing of the previous file carries over, even when this open fails.
  m_bCorpusMissing = false;
  m_nRecordsInFile = 0;
  m_strPendingMessage.clear();
  // Left empty for an own corpus, whose range is set only after its records are counted.
  const auto corpus = m_ownCorpus ? std::nullopt : CorpusFor(m_pPostavke->m_nDataset);
  if (corpus) m_progress.SetRange(0, training ? corpus->trainingRange : corpus->testRange);
  const std::string path = CorpusPath(training);
  SInputText failure;
  // The records are counted first (the file is read twice, in blocks).
  if (auto counter = CLineReader::OpenFile(path, CLineReader::kMaxWholeLine, &failure)) {
    m_nRecordsInFile = CountRecords(*counter);
    // A read error during counting is kept, so the second open is not tried.
    if (counter->Failed()) failure = counter->Failure();
  }
  std::unique_ptr<CLineReader> reader;
  if (failure.Ok()) reader = CLineReader::OpenFile(path, CLineReader::kMaxWholeLine, &failure);
  if (!reader) {
    m_bCorpusMissing = true;
    // A count from a partly read file is dropped.
    m_nRecordsInFile = 0;
    m_strPendingMessage = UnreadableFileMessage(ShownPath(path), failure);
    return nullptr;
  }
  // Kept so that a later read failure can name the file.
  m_strOpenedPath = path;
  // A corpus of the user's own runs over its real number of records.
  if (!corpus) m_progress.SetRange(0, m_nRecordsInFile);
  m_progress.SetStep(1);
  return reader;
}

bool CClassifierEngine::CorpusReadFailed(const CLineReader& reader) {
  if (!reader.Failed()) return false;
  m_bCorpusMissing = true;
  m_strPendingMessage = UnreadableFileMessage(ShownPath(m_strOpenedPath), reader.Failure());
  return true;
}

void CClassifierEngine::CloseFailedPass() {
  m_progress.Close();
  // Shown only after the progress sink is closed, then cleared so a second call shows nothing.
  if (!m_strPendingMessage.empty()) m_messages.ShowMessage(m_strPendingMessage);
  m_strPendingMessage.clear();
}
