#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "ui/pass_view.h"

namespace Ui {
class ProgressDialog;
}
class QProgressBar;
class QPushButton;

// The status window of a job: the algorithm, the process line, a bar, the
// current step and "Prekini". The job runs on a worker thread, so the window
// paints and takes clicks while it runs. Escape asks to stop as well.
// With an owner (the window that started the job) it is that window's
// modal child: above it, centred on it, and the only one of the two that
// takes input. A status too long for its line is shortened in the middle
// and shown whole as the line's tool tip.
class CProgressDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CProgressDialog(QWidget* owner = nullptr);
  ~CProgressDialog() override;

  // Copies the four texts into their labels in one go.
  void Refresh();
  QProgressBar& Bar();
  QPushButton& StopButton();

  QString m_strTitle;        // 1013
  QString m_strStatus;       // 1010
  QString m_strProcessLine;  // 1015
  QString m_strStatusLabel;  // 1016

 signals:
  void stopRequested();

 protected:
  void reject() override;  // Escape: ask to stop, the job closes the window
  void closeEvent(QCloseEvent* event) override;  // close() closes, without the dialog's reject
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::ProgressDialog> m_ui;
};

// The progress view of the application on top of CProgressDialog: Open
// creates and shows the window above its owner, Close destroys it. The window is held in a
// QPointer, so one that went away during a job is treated as closed.
class CProgressView : public IPassView {
 public:
  ~CProgressView() override;

  void Open(QWidget* owner, std::function<void()> stop) override;
  void SetTexts(const QString& title, const QString& processLine, const QString& label,
                const QString& status) override;
  void SetStatus(const QString& status) override;
  void SetValue(int permille) override;
  void Close() override;

  // The open window, or null between jobs.
  CProgressDialog* Window() const { return m_window.data(); }

 private:
  QPointer<CProgressDialog> m_window;
};
