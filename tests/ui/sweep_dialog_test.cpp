// "Raspon postavki" driven as a user drives it: the window runs in its own
// modal loop, "Pokreni" is clicked through the window system, the rows and
// the points arrive, the rows are exported, and a click on "Prekini" in the
// progress window stops the sweep with the rows done so far.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <atomic>

#include "analysis/sweep.h"
#include "settings/postavke.h"
#include "ui/progress_dialog.h"
#include "ui/sweep_dialog.h"
#include "ui_test_support.h"

namespace {

void ClickThroughWindow(QWidget& widget) {
  QWidget* window = widget.window();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, widget.rect().center()));
}

// Runs `body` inside the modal loop of `dialog`, and closes it afterwards.
void InModalLoop(QDialog& dialog, const std::function<void()>& body) {
  bool ran = false;
  QTimer::singleShot(0, qApp, [&] {
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    ran = true;
    body();
    dialog.done(QDialog::Rejected);
  });
  dialog.exec();
  QVERIFY(ran);
}

}  // namespace

class SweepDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void rowsArriveDrawnAndExported() {
    CTempWorkDir dir;
    WriteLargeCorpus(60);
    CQuietServices services;
    CPostavke settings;
    CSweepDialog dialog(settings, services.Lend(), true, false, SSoundOptions{});
    InModalLoop(dialog, [&] {
      QCOMPARE(dialog.Varied().currentText(), QStringLiteral("k (broj susjeda)"));
      dialog.From().setValue(2);
      dialog.To().setValue(6);
      ClickThroughWindow(dialog.RunButton());
      QCOMPARE(dialog.Rows().rowCount(), 5);
      QCOMPARE(dialog.MicroSeries().count(), 5);
      QCOMPARE(dialog.MacroSeries().count(), 5);
      for (int r = 0; r < 5; ++r) {
        QCOMPARE(dialog.Rows().item(r, 0)->text(), QString::number(r + 2));
        QCOMPARE(dialog.MicroSeries().at(r).x(), r + 2.0);
        QCOMPARE(QString::number(dialog.MicroSeries().at(r).y(), 'f', 4), dialog.Rows().item(r, 5)->text());
        QCOMPARE(QString::number(dialog.MacroSeries().at(r).y(), 'f', 4), dialog.Rows().item(r, 6)->text());
      }
      QVERIFY(dialog.Summary().text().startsWith(QStringLiteral("Najbolji mikro F1 ")));
      // The rows as the batch runner's sweep prints them.
      QVERIFY(dialog.ExportButton().isEnabled());
      QVERIFY(dialog.Export(QStringLiteral("raspon.csv")));
      const std::string csv = ReadBytes(QStringLiteral("raspon.csv"));
      QVERIFY(csv.rfind(kSweepHeader, 0) == 0);
      QCOMPARE(std::count(csv.begin(), csv.end(), '\n'), 6);
      const QString first = QStringLiteral("\n2,%1,%2,").arg(dialog.Rows().item(0, 1)->text(), dialog.Rows().item(0, 2)->text());
      QVERIFY(csv.find(first.toStdString()) != std::string::npos);
      // A failed export names the path and writes nothing.
      QVERIFY(!dialog.Export(QStringLiteral("no-such-folder/raspon.csv")));
      QCOMPARE(services.messages.m_messages.size(), size_t{1});
      QVERIFY(services.messages.m_messages.front().find("no-such-folder") != std::string::npos);
    });
  }

  void prekiniStopsTheSweepAndKeepsItsRows() {
    CTempWorkDir dir;
    WriteLargeCorpus(300);
    CRecordingMessages messages;
    CProgressView view;
    CRecordingViewer viewer;
    CPostavke settings;
    CSweepDialog dialog(settings, {&messages, &view, &viewer, &messages}, false, false, SSoundOptions{});
    // Naive Bayes over the minimum occurrences 1 to 7: a training and a
    // classification per row. The worker is held after the first row until
    // "Prekini" has been clicked in the progress window.
    auto armed = std::make_shared<std::atomic<bool>>(true);
    bool clicked = false;
    dialog.Runner().SetAdvanceHook([&, armed](size_t phase) {
      if (phase != 2 || !armed->exchange(false)) return;
      QMetaObject::invokeMethod(
          &dialog,
          [&] {
            CProgressDialog* window = view.Window();
            if (window == nullptr) return;
            ClickThroughWindow(window->StopButton());
            clicked = true;
          },
          Qt::QueuedConnection);
      QElapsedTimer waited;
      waited.start();
      while (!dialog.Runner().StopRequested() && waited.elapsed() < 5000) QThread::msleep(5);
    });
    InModalLoop(dialog, [&] {
      QCOMPARE(dialog.Varied().currentText(), QStringLiteral("najmanji broj pojavljivanja riječi"));
      QCOMPARE(dialog.From().value(), 1);
      QCOMPARE(dialog.To().value(), 7);
      ClickThroughWindow(dialog.RunButton());
      QVERIFY(clicked);
      QVERIFY(dialog.Runner().StopRequested());
      QCOMPARE(dialog.Rows().rowCount(), 1);
      QCOMPARE(dialog.Rows().item(0, 0)->text(), QString());  // naive Bayes has no k
      QCOMPARE(dialog.MicroSeries().count(), 1);
      QVERIFY2(dialog.Summary().text().contains(QStringLiteral("Prekinuto prije kraja")),
               qPrintable(dialog.Summary().text()));
      QVERIFY(view.Window() == nullptr);
    });
    QVERIFY(messages.m_messages.empty());
  }
};

QTEST_MAIN(SweepDialogTest)
#include "sweep_dialog_test.moc"
