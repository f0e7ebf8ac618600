/*
 * Drives the desktop UI unattended and saves a PNG grab of each window it reaches. CTour saves the
 * grabs and remembers whether any failed; CStderrMessages turns messages into stderr lines;
 * CPicturedProgress grabs the progress window as a pass closes it; CPicturedViewer opens the
 * learned-data and results dialogs and grabs them. RunScreenshotTour installs these as the main
 * dialog's services and replaces its menu runner with a lambda that opens each algorithm menu and
 * clicks its buttons by object name. It then clicks buttons of the main dialog in a fixed order,
 * and returns 0 only if every save succeeded.
 */
#include "ui/screenshot_tour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>

#include "ui/analysis_dialogs.h"
#include "ui/main_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/ms_chart.h"
#include "ui/progress_dialog.h"
#include "ui/qt_text.h"

namespace {

// Five rounds of event processing let pending layout and paint events run before a grab, without
// any timed wait.
void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class CTour {
 public:
  explicit CTour(const QString& folder) : m_folder(folder) {}

  // Each save is printed to stderr as "saved" or "FAILED" with its path. After one failure m_ok
  // stays false for the rest of the tour.
  bool Save(QWidget& window, const QString& name) {
    Settle();
    const QString path = QDir(m_folder).filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    m_ok = m_ok && ok;
    return ok;
  }

  // Shows a dialog without blocking, pictures it and closes it.
  void Picture(QDialog& dialog, const QString& name) {
    dialog.show();
    Save(dialog, name);
    dialog.close();
  }

  bool ok() const { return m_ok; }

 private:
  QString m_folder;
  bool m_ok = true;
};

class CStderrMessages final : public IMessageSink {
 public:
  void ShowMessage(std::string_view text) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(ToQt(text)));
  }
};

// Pictures the progress window as each pass ends, before it goes away.
class CPicturedProgress final : public CProgressDialogSink {
 public:
  explicit CPicturedProgress(CTour& tour) : m_tour(tour) {}
  void SetName(const QString& name) { m_name = name; }
  // The name is used once and then cleared, so a later Close without a new SetName is not grabbed.
  // The grab happens before the base Close, while the window still exists.
  void Close() override {
    if (Window() != nullptr && !m_name.isEmpty()) m_tour.Save(*Window(), m_name);
    m_name.clear();
    CProgressDialogSink::Close();
  }

 private:
  CTour& m_tour;
  QString m_name;
};

class CPicturedViewer final : public IAnalysisViewer {
 public:
  CPicturedViewer(CTour& tour, QString prefix) : m_tour(tour), m_prefix(std::move(prefix)) {}
  void SetPrefix(const QString& prefix) { m_prefix = prefix; }

  void ShowLearned(const CBayesModel& model) override {
    CBayesLearnedDialog dialog(model);
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_learned"));
  }
  void ShowLearned(const CKnnModel& model) override {
    // Times opening and first painting of the k-NN dialog and prints it with the chart's row
    // count, then grabs the dialog like the others.
    QElapsedTimer timer;
    timer.start();
    CKnnLearnedDialog dialog(model);
    dialog.show();
    dialog.repaint();
    std::fprintf(stderr, "k-NN learned-data dialog: %lld ms to open and paint %d vectors\n",
                 static_cast<long long>(timer.elapsed()), dialog.Chart().RowCount());
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_learned"));
  }
  void ShowResults(const CClassificationResults& results) override {
    CResultsDialog dialog(results);
    m_tour.Picture(dialog, m_prefix + QStringLiteral("_results"));
  }

 private:
  CTour& m_tour;
  QString m_prefix;
};

// Does nothing when no button has that object name, so a renamed button only drops pictures from
// the tour.
void Click(QWidget& dialog, const char* name) {
  if (auto* button = dialog.findChild<QAbstractButton*>(QLatin1String(name))) button->click();
}

}  // namespace

int RunScreenshotTour(const QString& folder) {
  QDir().mkpath(folder);
  CTour tour(folder);
  CStderrMessages messages;
  CPicturedProgress progress(tour);
  CPicturedViewer viewer(tour, QString());
  const CUiServices services{&messages, &progress, &viewer};

  CMainDialog main(services);
  main.show();
  tour.Save(main, QStringLiteral("main"));
  {
    CAboutDialog about;
    tour.Picture(about, QStringLiteral("about"));
  }

  // Algorithm 0 uses prefix "bayes" and any other value uses "knn". The progress name is set just
  // before each click, so the progress window that closes during that pass is saved under the
  // matching training or classification name.
  main.SetMenuRunner([&](int algorithm, const CPostavke& settings, const CUiServices& lent) {
    const QString prefix = algorithm == 0 ? QStringLiteral("bayes") : QStringLiteral("knn");
    viewer.SetPrefix(prefix);
    std::unique_ptr<CAlgorithmMenuDialog> menu;
    if (algorithm == 0)
      menu = std::make_unique<CBayesMenuDialog>(settings, lent);
    else
      menu = std::make_unique<CKnnMenuDialog>(settings, lent);
    menu->show();
    tour.Save(*menu, prefix + QStringLiteral("_menu_opened"));
    progress.SetName(prefix + QStringLiteral("_progress_training"));
    Click(*menu, "IDC_1072");
    progress.SetName(prefix + QStringLiteral("_progress_classification"));
    Click(*menu, "IDC_1074");
    tour.Save(*menu, prefix + QStringLiteral("_menu_classified"));
    menu->accept();
  });

  // These clicks run in order on the main dialog, and any of them that reaches the menu runner
  // goes through the lambda above.
  Click(main, "IDC_1071");
  Click(main, "IDC_1012");
  Click(main, "IDC_1052");
  Click(main, "IDC_1012");
  main.close();
  // The exit code is 1 if any grab failed to save.
  return tour.ok() ? 0 : 1;
}
