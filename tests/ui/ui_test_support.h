#pragma once

#include <QDir>
#include <QPushButton>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <QTemporaryDir>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sinks.h"
#include "evaluation/evaluation.h"
#include "settings/postavke.h"
#include "ui/dialog_services.h"
#include "ui/menu_dialogs.h"
#include "ui/pass_view.h"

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

// A corpus "Medline bez K31" of `records` training and test records over
// four categories, some with two, large enough that a pass takes a while.
void WriteLargeCorpus(int records);

// Records what a job showed: every text line (title | process | label |
// status), every bar value, whether the window is open. `onValue` runs on
// every value, with the job's stop function (to press "Prekini").
class CRecordingView final : public IPassView {
 public:
  void Open(QWidget* owner, std::function<void()> stop) override;
  void SetTexts(const QString& title, const QString& processLine, const QString& label,
                const QString& status) override;
  void SetStatus(const QString& status) override;
  void SetValue(int permille) override;
  void Close() override { m_open = false; }
  // What "Prekini" does in the window of the job that is open.
  void PressStop() const {
    if (m_stop) m_stop();
  }

  bool m_open = false;
  int m_opened = 0;
  QWidget* m_owner = nullptr;  // the window the last job was started from
  QStringList m_shown;
  std::vector<int> m_values;
  std::function<void(int value, const QString& status, const std::function<void()>& stop)> m_onUpdate;

 private:
  std::function<void()> m_stop;
  QStringList m_current;
};

// Keeps the engine's messages instead of showing them, and whether the
// progress view was open at that moment.
class CRecordingMessages final : public IMessageSink {
 public:
  void ShowMessage(std::string_view text) override {
    m_messages.emplace_back(text);
    m_viewOpen.push_back(m_view != nullptr && m_view->m_open);
  }
  std::vector<std::string> m_messages;
  std::vector<bool> m_viewOpen;
  const CRecordingView* m_view = nullptr;
};

// Records which analysis dialog was asked for, and which report files
// existed at that moment, instead of opening it.
class CRecordingViewer final : public IAnalysisViewer {
 public:
  struct Event {
    QString kind;  // "bayes-learned", "knn-learned", "results" or "evaluation"
    const void* shown;
    bool learnedFileExisted;
    bool resultsFileExisted;
  };
  void ShowLearned(const CBayesModel& model) override;
  void ShowLearned(const CKnnModel& model) override;
  void ShowResults(const CClassificationResults& results) override;
  void ShowEvaluation(const CEvaluation& evaluation) override;
  // Hands the window to `m_classifyText` (when set) instead of running it.
  void ShowClassifyText(CClassifyTextDialog& dialog) override;
  std::function<void(CClassifyTextDialog&)> m_classifyText;
  void ShowWindow(QDialog& dialog) override;
  std::function<void(QDialog&)> m_window;  // what a test does with a window of the menu's own
  std::vector<Event> m_events;
  std::optional<CEvaluation> m_evaluation;  // the last evaluation shown

 private:
  void Record(const QString& kind, const void* shown);
};

// Services that never block: recorded messages, a recorded progress view,
// recorded analysis dialogs.
struct CQuietServices {
  CQuietServices() { messages.m_view = &progress; }
  CRecordingMessages messages;
  CRecordingView progress;
  CRecordingViewer viewer;
  CRecordingMessages notices;
  CUiServices Lend() { return {&messages, &progress, &viewer, &notices}; }
};

// Code page 1250 text as a QString, for comparing labels in tests.
QString Cp(std::string_view cp1250);

// The child control `name` of `parent`; a missing one ends the test run.
template <typename T>
T& Get(QWidget& parent, const char* name) {
  T* widget = parent.findChild<T*>(QLatin1String(name));
  if (widget == nullptr) qFatal("no control %s", name);
  return *widget;
}
inline QPushButton& Button(QWidget& dialog, const char* name) { return Get<QPushButton>(dialog, name); }

// The menu window of naive Bayes or of k-NN, not yet shown.
std::unique_ptr<CAlgorithmMenuDialog> OpenMenu(bool knn, const CPostavke& settings, const CUiServices& services);
