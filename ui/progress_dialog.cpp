#include "ui/progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <algorithm>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "ui/dialog_units.h"
#include "ui_progress_dialog.h"

CProgressDialog::CProgressDialog(QWidget* owner) : QDialog(owner), m_ui(std::make_unique<Ui::ProgressDialog>()) {
  m_ui->setupUi(this);
  // A pop-up without title bar or window menu, with a dialog frame.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // The owner waits for the job: only this window takes input meanwhile.
  if (owner != nullptr) setWindowModality(Qt::WindowModal);
  ApplyDialogTemplate(*this, {253, 115});
  m_ui->IDC_1003->setRange(0, 1000);
  connect(m_ui->stopButton, &QPushButton::clicked, this, &CProgressDialog::stopRequested);
}

CProgressDialog::~CProgressDialog() = default;

void CProgressDialog::showEvent(QShowEvent* event) {
  // Centred on the owner's frame, or on the screen without one; kept on
  // the screen.
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  QRect frame(QPoint(0, 0), size());
  if (owner != nullptr)
    frame.moveCenter(owner->frameGeometry().center());
  else if (screen != nullptr)
    frame.moveCenter(screen->availableGeometry().center());
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
  }
  move(frame.topLeft());
  QDialog::showEvent(event);
}

void CProgressDialog::Refresh() {
  m_ui->IDC_1013->setText(m_strTitle);
  setWindowTitle(m_strTitle);  // what a task bar names it
  // A long status (a file name) keeps its start and end.
  QLabel& status = *m_ui->IDC_1010;
  const QString shown = status.fontMetrics().elidedText(m_strStatus, Qt::ElideMiddle, status.width());
  status.setText(shown);
  status.setToolTip(shown == m_strStatus ? QString() : m_strStatus);
  m_ui->IDC_1015->setText(m_strProcessLine);
  m_ui->IDC_1016->setText(m_strStatusLabel);
}

QProgressBar& CProgressDialog::Bar() { return *m_ui->IDC_1003; }
QPushButton& CProgressDialog::StopButton() { return *m_ui->stopButton; }

void CProgressDialog::reject() { emit stopRequested(); }

void CProgressDialog::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }

CProgressView::~CProgressView() { CProgressView::Close(); }

void CProgressView::Open(QWidget* owner, std::function<void()> stop) {
  if (!m_window) {
    // A window of its own above the owner; it deletes itself when closed.
    m_window = new CProgressDialog(owner);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
  }
  QObject::disconnect(m_window, &CProgressDialog::stopRequested, nullptr, nullptr);
  QObject::connect(m_window, &CProgressDialog::stopRequested, m_window, [stop = std::move(stop), window = m_window] {
    window->StopButton().setEnabled(false);  // once is enough; the job ends at its next check
    if (stop) stop();
  });
  m_window->StopButton().setEnabled(true);
  m_window->show();
  m_window->raise();
}

void CProgressView::SetTexts(const QString& title, const QString& processLine, const QString& label,
                             const QString& status) {
  if (!m_window) return;
  m_window->m_strTitle = title;
  m_window->m_strProcessLine = processLine;
  m_window->m_strStatusLabel = label;
  m_window->m_strStatus = status;
  m_window->Refresh();
}

void CProgressView::SetStatus(const QString& status) {
  if (!m_window) return;
  m_window->m_strStatus = status;
  m_window->Refresh();
}

void CProgressView::SetValue(int permille) {
  if (m_window) m_window->Bar().setValue(permille);
}

void CProgressView::Close() {
  if (!m_window) return;
  m_window->close();  // hides at once; deleted on the way back to the event loop
  m_window = nullptr;
}
