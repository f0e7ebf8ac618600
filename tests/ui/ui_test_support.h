#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sinks.h"
#include "ui/dialog_services.h"

// A fresh temporary working directory for the lifetime of the object.
class CTempWorkDir {
 public:
  CTempWorkDir();
  ~CTempWorkDir();
  bool IsValid() const { return m_dir.isValid(); }
  QString Path() const { return m_dir.path(); }

 private:
  QTemporaryDir m_dir;
  QString m_previous;
};

// Writes `bytes` to `name` in the working directory.
void WriteBytes(const QString& name, std::string_view bytes);
std::string ReadBytes(const QString& name);

// A "Medline bez K31" corpus of a few records with two categories, and a
// stop-word file: enough for every pass and every file of a run.
void WriteTinyCorpus();

// Keeps the engine's messages instead of showing them.
class CRecordingMessages final : public IMessageSink {
 public:
  void ShowMessage(std::string_view text) override { m_messages.emplace_back(text); }
  std::vector<std::string> m_messages;
};

// Records which analysis dialog was asked for, and which report files
// existed at that moment, instead of opening it.
class CRecordingViewer final : public IAnalysisViewer {
 public:
  struct Event {
    QString kind;  // "bayes-learned", "knn-learned" or "results"
    const void* shown;
    bool learnedFileExisted;
    bool resultsFileExisted;
  };
  void ShowLearned(const CBayesModel& model) override;
  void ShowLearned(const CKnnModel& model) override;
  void ShowResults(const CClassificationResults& results) override;
  std::vector<Event> m_events;

 private:
  void Record(const QString& kind, const void* shown);
};

// Services that never block: recorded messages, no progress window,
// recorded analysis dialogs.
struct CQuietServices {
  CRecordingMessages messages;
  CNullProgressSink progress;
  CRecordingViewer viewer;
  CUiServices Lend() { return {&messages, &progress, &viewer}; }
};

// Code page 1250 text as a QString, for comparing labels in tests.
QString Cp(std::string_view cp1250);
