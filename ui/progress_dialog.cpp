#include "ui/progress_dialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

#include "ui/dialog_units.h"
#include "ui/qt_text.h"
#include "ui_progress_dialog.h"

CProgressDialog::CProgressDialog() : m_ui(std::make_unique<Ui::ProgressDialog>()) {
  m_ui->setupUi(this);
  // A pop-up without title bar or window menu, with a dialog frame.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  ApplyDialogTemplate(*this, {253, 97});
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

CProgressDialog::~CProgressDialog() = default;

void CProgressDialog::Refresh() {
  m_ui->IDC_1013->setText(m_strTitle);
  m_ui->IDC_1010->setText(m_strStatus);
  m_ui->IDC_1015->setText(m_strProcessLine);
  m_ui->IDC_1016->setText(m_strStatusLabel);
}

QProgressBar& CProgressDialog::Bar() { return *m_ui->IDC_1003; }

CProgressDialogSink::~CProgressDialogSink() { CProgressDialogSink::Close(); }

void CProgressDialogSink::Flush() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void CProgressDialogSink::Open() {
  CProgressDialogSink::Close();
  // Top-level and owned by nobody: the window deletes itself when closed.
  m_window = new CProgressDialog();
  m_window->setAttribute(Qt::WA_DeleteOnClose);
  m_step = 1;
  m_window->show();
  Flush();  // once before anything can paint
}

void CProgressDialogSink::SetTexts(std::string_view title, std::string_view processLine, std::string_view label,
                                   std::string_view status) {
  if (!m_window) return;
  m_window->m_strTitle = ToQt(title);
  m_window->m_strProcessLine = ToQt(processLine);
  m_window->m_strStatusLabel = ToQt(label);
  m_window->m_strStatus = ToQt(status);
}

void CProgressDialogSink::SetStatus(std::string_view status) {
  if (m_window) m_window->m_strStatus = ToQt(status);
}

void CProgressDialogSink::Refresh() {
  if (!m_window) return;
  m_window->Refresh();
  Flush();
}

void CProgressDialogSink::SetRange(int32_t lower, int32_t upper) {
  if (!m_window) return;
  m_window->Bar().setRange(lower, upper);
  m_window->Bar().setValue(lower);
  Flush();
}

void CProgressDialogSink::SetStep(int32_t step) { m_step = step; }

void CProgressDialogSink::Step() {
  if (!m_window) return;
  QProgressBar& bar = m_window->Bar();
  int64_t next = static_cast<int64_t>(bar.value()) + m_step;
  // Past the end the bar starts again from empty.
  if (next > bar.maximum()) next = bar.minimum() + (next - bar.maximum() - 1);
  if (next < bar.minimum() || next > bar.maximum()) next = bar.minimum();
  bar.setValue(static_cast<int>(next));
  Flush();
}

void CProgressDialogSink::Close() {
  if (!m_window) return;
  m_window->close();  // hides at once; deleted on the way back to the event loop
  m_window = nullptr;
}
