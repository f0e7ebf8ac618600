#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>

#include "engine/sinks.h"

namespace Ui {
class ProgressDialog;
}
class QProgressBar;

// The status window of a pass: the algorithm, the process line, a bar and
// the current step. A pass holds the user-interface thread, so every update
// is pushed to the screen at once.
class CProgressDialog : public QDialog {
  Q_OBJECT
 public:
  CProgressDialog();
  ~CProgressDialog() override;

  // Copies the four texts into their labels in one go and shows them.
  void Refresh();
  QProgressBar& Bar();

  QString m_strTitle;        // 1013
  QString m_strStatus;       // 1010
  QString m_strProcessLine;  // 1015
  QString m_strStatusLabel;  // 1016

 private:
  std::unique_ptr<Ui::ProgressDialog> m_ui;
};

// The engine's progress sink on top of CProgressDialog: Open creates and
// shows the window, Close destroys it. The window is held in a QPointer, so
// one that went away during a pass is treated as closed.
class CProgressDialogSink : public IProgressSink {
 public:
  ~CProgressDialogSink() override;

  void Open() override;
  void SetTexts(std::string_view title, std::string_view processLine, std::string_view label,
                std::string_view status) override;
  void SetStatus(std::string_view status) override;
  void Refresh() override;
  void SetRange(int32_t lower, int32_t upper) override;
  void SetStep(int32_t step) override;
  void Step() override;
  void Close() override;

  // The open window, or null between passes.
  CProgressDialog* Window() const { return m_window.data(); }

 private:
  static void Flush();
  QPointer<CProgressDialog> m_window;
  int32_t m_step = 1;
};
