#include "engine/classifier_engine.h"

#include "engine/text_format.h"
#include "settings/postavke.h"

CClassifierEngine::CClassifierEngine(IProgressSink& progress, IMessageSink& messages)
    : m_progress(progress), m_messages(messages) {}

void CClassifierEngine::LoadStopWords() {
  std::string name = m_pPostavke != nullptr ? m_pPostavke->m_strStopWordsFile : std::string();
  if (name.empty()) name = "english.stop.txt";
  const auto text = ReadCorpusFile(name);
  if (!text) {
    // "Datoteka %s nije nađena! Nisu učitane stop riječi!"
    m_messages.ShowMessage(
        Format("Datoteka %s nije na\xF0" "ena! Nisu u\xE8itane stop rije\xE8i!", {name}));
    return;
  }
  CLineReader reader(*text);
  while (const auto line = reader.Next()) m_lstStopWords.emplace_back(*line);
  // The set views the list's strings: rebuild it now that the list is complete.
  m_stopWordSet.Clear();
  for (const auto& word : m_lstStopWords) {
    if (m_stopWordSet.Find(word) == nullptr) m_stopWordSet.Insert(word, true);
  }
}

bool CClassifierEngine::IsStopWord(std::string_view word) const { return m_stopWordSet.Find(word) != nullptr; }

CWordFilter CClassifierEngine::WordFilter() const {
  return CWordFilter(m_pPostavke->m_bUseStopWords != 0, m_pPostavke->m_nMinWordLength, m_stopWordSet);
}

bool CClassifierEngine::StopNow() {
  if (m_progress.StopRequested()) m_bStopped = true;
  return m_bStopped;
}

void CClassifierEngine::OpenProgress(std::string_view title, std::string_view processLine, std::string_view status) {
  m_bStopped = false;
  m_progress.Open();
  m_progress.SetTexts(title, processLine, "STATUS:", status);
  m_progress.Refresh();
}

std::optional<std::string> CClassifierEngine::OpenCorpusFile(bool training) {
  m_bCorpusMissing = false;
  const auto corpus = CorpusFor(m_pPostavke->m_nDataset);
  std::string name;
  if (corpus) {
    name = training ? corpus->trainingFile : corpus->testFile;
    m_progress.SetRange(0, training ? corpus->trainingRange : corpus->testRange);
  }
  auto text = ReadCorpusFile(name);
  if (!text) {
    m_bCorpusMissing = true;
    // "Datoteka %s nije nađena!"
    m_messages.ShowMessage(Format("Datoteka %s nije na\xF0" "ena!", {name}));
    return std::nullopt;
  }
  m_progress.SetStep(1);
  return text;
}
