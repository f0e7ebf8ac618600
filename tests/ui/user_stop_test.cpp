// Stopping a job as the user does it: the menu (or the import dialog) runs
// in its own modal loop as the application runs it, the job is held at a
// chosen phase on the worker, and "Prekini" is clicked or Escape pressed
// through the window system into the progress window, which must take the
// input above the modal window that started the job. Afterwards model,
// result set and files are as they were before the job.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <atomic>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "ui/import_dialog.h"
#include "ui/main_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/progress_dialog.h"
#include "ui_test_support.h"

namespace {

// A click as the window system delivers it: into the widget's window at
// the widget's centre, where a modal window above it would swallow it.
void ClickThroughWindow(QWidget& widget) {
  QWidget* window = widget.window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, widget.rect().center()));
}

QPushButton& ButtonNamed(QWidget& dialog, const QString& name) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->objectName() == name || button->text() == name) return *button;
  qFatal("no button %s", qPrintable(name));
}

// What the test saw of the progress window while the job was held.
struct SSeen {
  bool held = false;
  bool aboveOwner = false;  // the owner's modal child, its transient window
  int offCentre = -1;       // pixels between its centre and the owner's
  QString title;
  QString status;
  int bar = -1;
};

// Holds the job at the first advance of `phase` (on the worker) until the
// stop arrives or a few seconds pass, and meanwhile has the interface thread
// press "Prekini" (or Escape) in the progress window.
void HoldAndStop(CJobRunner& runner, QWidget& owner, CProgressView& view, size_t phase, bool escape, SSeen& seen) {
  auto armed = std::make_shared<std::atomic<bool>>(true);
  runner.SetAdvanceHook([&runner, &owner, &view, phase, escape, &seen, armed](size_t advanced) {
    if (advanced != phase || !armed->exchange(false)) return;
    QMetaObject::invokeMethod(
        &owner,
        [&owner, &view, escape, &seen] {
          CProgressDialog* window = view.Window();
          seen.held = true;
          if (window == nullptr) return;
          seen.aboveOwner = window->parentWidget() == &owner && window->windowModality() == Qt::WindowModal &&
                            window->windowHandle()->transientParent() == owner.windowHandle();
          seen.offCentre = (window->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength();
          seen.title = window->findChild<QLabel*>(QStringLiteral("IDC_1013"))->text();
          seen.status = window->m_strStatus;
          seen.bar = window->Bar().value();
          if (escape)
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
          else
            ClickThroughWindow(window->StopButton());
        },
        Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    while (!runner.StopRequested() && waited.elapsed() < 3000) QThread::msleep(5);
  });
}

// Runs `body` inside the modal loop of the window that `open` opens, and
// closes that window afterwards.
void InModalLoop(const std::function<void(QDialog&)>& body, const std::function<void()>& open) {
  QTimer::singleShot(0, qApp, [body] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    body(*dialog);
    dialog->done(QDialog::Rejected);
  });
  open();
}

std::string ModelText(CAlgorithmMenuDialog& menu, bool knn) {
  if (knn) return static_cast<CKnnMenuDialog&>(menu).Model().DiagnosticsText();
  return static_cast<CBayesMenuDialog&>(menu).Model().DiagnosticsText();
}

}  // namespace

class UserStopTest : public QObject {
  Q_OBJECT

 private slots:
  // The phases of a training with its file written: 0 the records, 2 the
  // file; of a classification: 0 the records.
  void stopInTheMenuLeavesEverythingAsItWas_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<bool>("classify");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("escape");
    QTest::newRow("naive Bayes, training, Prekini") << false << false << 0 << false;
    QTest::newRow("naive Bayes, writing the learned file, Escape") << false << false << 2 << true;
    QTest::newRow("naive Bayes, classification, Escape") << false << true << 0 << true;
    QTest::newRow("k-NN, training, Escape") << true << false << 0 << true;
    QTest::newRow("k-NN, writing the learned file, Prekini") << true << false << 2 << false;
    QTest::newRow("k-NN, classification, Prekini") << true << true << 0 << false;
  }
  void stopInTheMenuLeavesEverythingAsItWas() {
    QFETCH(bool, knn);
    QFETCH(bool, classify);
    QFETCH(int, phase);
    QFETCH(bool, escape);
    CTempWorkDir dir;
    WriteLargeCorpus(300);
    CRecordingMessages messages;
    CProgressView view;
    CRecordingViewer viewer;
    CPostavke settings;
    settings.m_nK = 3;
    settings.m_bNbWriteLearnedDiag = settings.m_bKnnWriteLearnedDiag = true;
    settings.m_bNbWriteResultsDiag = settings.m_bKnnWriteResultsDiag = true;
    const QString learnedFile = QString::fromLatin1(knn ? CKnnModel::kDiagnosticsFile : CBayesModel::kDiagnosticsFile);
    const QString resultsFile = QString::fromLatin1(CClassificationResults::kResultsFile);

    SSeen seen;
    std::string modelBefore, modelAfter;
    const void* resultsBefore = nullptr;
    const void* resultsAfter = nullptr;
    bool stopRequested = false;
    bool windowGone = false;
    InModalLoop(
        [&](QDialog& dialog) {
          auto& menu = static_cast<CAlgorithmMenuDialog&>(dialog);
          ClickThroughWindow(ButtonNamed(menu, "IDC_1072"));
          ClickThroughWindow(ButtonNamed(menu, "IDC_1074"));
          // What the stopped job must leave alone.
          WriteBytes(learnedFile, "earlier learned data");
          WriteBytes(resultsFile, "earlier results");
          modelBefore = ModelText(menu, knn);
          resultsBefore = menu.Results();
          HoldAndStop(menu.Runner(), menu, view, static_cast<size_t>(phase), escape, seen);
          ClickThroughWindow(ButtonNamed(menu, classify ? "IDC_1074" : "IDC_1072"));
          stopRequested = menu.Runner().StopRequested();
          modelAfter = ModelText(menu, knn);
          resultsAfter = menu.Results();
          windowGone = view.Window() == nullptr;
        },
        [&] { RunMenuDialog(knn ? 1 : 0, settings, {&messages, &view, &viewer, &messages}); });

    QVERIFY(seen.held);
    QVERIFY(stopRequested);
    QVERIFY(windowGone);
    QVERIFY(messages.m_messages.empty());
    QVERIFY(!modelBefore.empty());
    QCOMPARE(modelAfter, modelBefore);
    QVERIFY(resultsBefore != nullptr);
    QCOMPARE(resultsAfter, resultsBefore);
    QCOMPARE(ReadBytes(learnedFile), std::string("earlier learned data"));
    QCOMPARE(ReadBytes(resultsFile), std::string("earlier results"));
    // Above the menu, centred on it.
    QVERIFY(seen.aboveOwner);
    QVERIFY2(seen.offCentre >= 0 && seen.offCentre <= 2, qPrintable(QString::number(seen.offCentre)));
  }

  // The import from the main window's "Uvoz korpusa": its progress window
  // names the import and its stage with the file it is on, the bar has
  // passed reading and dividing, and a stop while the files are written
  // leaves no file.
  void stopInTheImportWritesNothing() {
    CTempWorkDir dir;
    for (const char* category : {"K1", "K2"}) {
      QDir().mkpath(QStringLiteral("izvor/%1").arg(category));
      for (int i = 0; i < 20; ++i)
        WriteBytes(QStringLiteral("izvor/%1/d%2.txt").arg(category).arg(i), "heart valve kidney liver\n");
    }
    QDir().mkdir(QStringLiteral("izlaz"));
    CRecordingMessages messages;
    CProgressView view;
    CRecordingViewer viewer;
    CMainDialog main({&messages, &view, &viewer, &messages});
    main.show();
    SSeen seen;
    QString report;
    InModalLoop(
        [&](QDialog& dialog) {
          auto& import = static_cast<CImportDialog&>(dialog);
          import.AddSources({QStringLiteral("izvor")});
          import.SetOutputFolder(QStringLiteral("izlaz"));
          HoldAndStop(import.Runner(), import, view, 2, false, seen);
          ClickThroughWindow(ButtonNamed(import, QStringLiteral("Uvezi")));
          report = import.Report();
        },
        [&] { ClickThroughWindow(*main.findChild<QPushButton*>(QStringLiteral("buttonImport"))); });

    QVERIFY(seen.held);
    QVERIFY(seen.aboveOwner);
    QCOMPARE(seen.title, QStringLiteral("Uvoz korpusa"));
    QVERIFY2(seen.status.startsWith(QStringLiteral("Zapisivanje datoteke KorpusTraining.txt")), qPrintable(seen.status));
    QVERIFY(seen.bar >= 620);
    QVERIFY2(report.startsWith(QStringLiteral("Uvoz je prekinut")), qPrintable(report));
    QCOMPARE(QDir(QStringLiteral("izlaz")).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(messages.m_messages.empty());
  }
};

QTEST_MAIN(UserStopTest)
#include "user_stop_test.moc"
