// The windows of the menu's own: "Unakrsna provjera" run on the worker and
// stopped, and "Povijest izvedbi" with two runs compared, driven as a user
// drives them (mouse clicks on the real buttons).

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <memory>

#include "analysis/run_history.h"
#include "settings/postavke.h"
#include "ui/cross_validation_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/run_history_dialog.h"
#include "ui_test_support.h"

namespace {

void Click(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center()); }

// Clicks a table row's first cell, with Ctrl to add it to the selection.
void ClickRow(QTableWidget& table, int row, Qt::KeyboardModifiers modifiers = {}) {
  const QRect cell = table.visualRect(table.model()->index(row, 0));
  QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers, cell.center());
}

}  // namespace

class AnalysisWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QVERIFY(m_history.isValid()); qputenv("SORTILO_DATA_DIR", m_history.path().toUtf8()); }

  void crossValidationRowsArriveAndPrekiniStops_data() {
    QTest::addColumn<bool>("knn");
    QTest::newRow("naive Bayes") << false;
    QTest::newRow("k-NN") << true;
  }
  void crossValidationRowsArriveAndPrekiniStops() {
    QFETCH(bool, knn);
    CTempWorkDir dir;
    WriteLargeCorpus(60);
    CQuietServices services;
    CPostavke settings;
    auto menu = OpenMenu(knn, settings, services.Lend());
    menu->show();
    int windows = 0;
    services.viewer.m_window = [&](QDialog& window) {
      auto* dialog = qobject_cast<CCrossValidationDialog*>(&window);
      QVERIFY(dialog != nullptr);
      ++windows;
      dialog->show();
      dialog->Folds().setValue(4);
      dialog->Repeats().setValue(2);
      Click(dialog->RunButton());
      QCOMPARE(dialog->Rows().rowCount(), 8);
      QCOMPARE(dialog->Rows().item(7, 0)->text(), QStringLiteral("2"));
      QCOMPARE(dialog->Rows().item(7, 1)->text(), QStringLiteral("4"));
      // 60 documents over 4 folds: 15 held out each time.
      QCOMPARE(dialog->Rows().item(0, 3)->text(), QStringLiteral("15"));
      QVERIFY(dialog->Summary().text().startsWith(QStringLiteral("Mikro F1: 0,") ) ||
              dialog->Summary().text().startsWith(QStringLiteral("Mikro F1: 0.")));
      const QStringList rows = [&] {
        QStringList all;
        for (int r = 0; r < 8; ++r) all << dialog->Rows().item(r, 6)->text();
        return all;
      }();
      // The same seed gives the same folds and figures.
      Click(dialog->RunButton());
      for (int r = 0; r < 8; ++r) QCOMPARE(dialog->Rows().item(r, 6)->text(), rows[r]);

      // "Prekini" after the first fold: the folds done so far stay. The
      // worker is held there until the stop has come from the window's
      // thread, so that a busy machine cannot let it finish first.
      auto armed = std::make_shared<std::atomic<bool>>(true);
      dialog->Runner().SetAdvanceHook([&services, dialog, armed](size_t phase) {
        if (phase != 2 || !armed->exchange(false)) return;
        QMetaObject::invokeMethod(dialog, [&services] { services.progress.PressStop(); }, Qt::QueuedConnection);
        QElapsedTimer waited;
        waited.start();
        while (!dialog->Runner().StopRequested() && waited.elapsed() < 10000) QThread::msleep(5);
      });
      Click(dialog->RunButton());
      dialog->Runner().SetAdvanceHook(nullptr);
      QVERIFY(dialog->Rows().rowCount() < 8);
      QVERIFY(dialog->Summary().text().contains(QStringLiteral("prekinut")));
    };
    Click(Button(*menu, "crossValidationButton"));
    QCOMPARE(windows, 1);
    QVERIFY(services.messages.m_messages.empty());
  }

  void twoKeptRunsAreComparedSideBySide() {
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    for (const bool knn : {false, true}) {
      auto menu = OpenMenu(knn, settings, services.Lend());
      Button(*menu, "IDC_1072").click();
      Button(*menu, "IDC_1074").click();
    }
    QVERIFY(services.messages.m_messages.empty());
    std::string error;
    const auto runs = LoadRuns(HistoryFolder(), error);
    QVERIFY(runs.has_value());
    QCOMPARE(runs->size(), size_t{2});
    QCOMPARE(runs->front().source, std::string("desktop"));
    QCOMPARE(runs->back().algorithm, std::string("knn"));

    auto menu = OpenMenu(false, settings, services.Lend());
    menu->show();
    bool compared = false;
    services.viewer.m_window = [&](QDialog& window) {
      auto* dialog = qobject_cast<CRunHistoryDialog*>(&window);
      QVERIFY(dialog != nullptr);
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      QCOMPARE(dialog->Runs().rowCount(), 2);
      QCOMPARE(dialog->Runs().item(0, 3)->text(), QStringLiteral("k-NN"));  // newest first
      QVERIFY(!dialog->CompareButton().isEnabled());
      ClickRow(dialog->Runs(), 0);
      QVERIFY(!dialog->CompareButton().isEnabled());
      ClickRow(dialog->Runs(), 1, Qt::ControlModifier);
      QVERIFY(dialog->CompareButton().isEnabled());
      Click(dialog->CompareButton());
      // K1, K2, then micro and macro. Naive Bayes F1 0.6667 for both, k-NN 0.5 and 0.
      QTableWidget& table = dialog->Comparison();
      QCOMPARE(table.rowCount(), 4);
      QCOMPARE(table.item(0, 0)->text(), QStringLiteral("K1"));
      QCOMPARE(table.item(0, 2)->text(), QStringLiteral("0.6667"));
      QCOMPARE(table.item(0, 3)->text(), QStringLiteral("0.5000"));
      QCOMPARE(table.item(1, 4)->text(), QStringLiteral("-0.6667"));
      QCOMPARE(table.item(3, 0)->text(), QStringLiteral("makro"));
      // Documents: 11 right in both, 12 right by naive Bayes only, 13 wrong in both.
      const QString text = dialog->Significance().text();
      QVERIFY2(text.contains(QStringLiteral("obje točno 1, samo prva 1, samo druga 0, obje pogrešno 1; p = 1,0000")),
               qPrintable(text));
      QVERIFY(text.contains(QStringLiteral("nije statistički značajna")));
      compared = true;
    };
    Click(Button(*menu, "historyButton"));
    QVERIFY(compared);
  }

 private:
  QTemporaryDir m_history;
};

QTEST_MAIN(AnalysisWindowsTest)
#include "analysis_windows_test.moc"
