// The progress of a pass: its texts in the order the passes set them, a bar
// that runs once from empty to full whatever the corpus, and the window
// with "Prekini".

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>

#include "settings/postavke.h"
#include "ui/menu_dialogs.h"
#include "ui/progress_dialog.h"
#include "ui_test_support.h"

namespace {

void Click(QWidget& dialog, const char* name) { Button(dialog, name).click(); }

}  // namespace

class ProgressDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void passesShowTheirTextsInOrder_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<bool>("classify");
    QTest::addColumn<QStringList>("expected");
    const QString bayes = QStringLiteral("Naivni Bayesov klasifikator");
    const QString knn = QStringLiteral("5 - najbli\u017Eih susjeda");
    const QString learning = QStringLiteral("Proces u\u010Denja u tijeku");
    const QString classifying = QStringLiteral("Proces klasifikacije u tijeku");
    const auto lines = [](const QString& title, const QString& process, const QStringList& statuses) {
      QStringList shown;
      for (const QString& status : statuses) shown << QStringList{title, process, "STATUS:", status}.join(" | ");
      return shown;
    };
    QTest::newRow("naive Bayes training")
        << false << false
        << lines(bayes, learning,
                 {"Parsiranje u toku", QStringLiteral("Uklanjanje rije\u010Di manjih od n u tijeku"),
                  QStringLiteral("Brojenje razli\u010Ditih rije\u010Di u tijeku"),
                  QStringLiteral("Izra\u010Dun vjerojatnosti kategorija u tijeku"),
                  QStringLiteral("Izra\u010Dun vjerojatnosti rije\u010Di u tijeku"),
                  QStringLiteral("Zapisivanje datoteke NauceniPodaciDijagnostikaNB.txt u tijeku")});
    QTest::newRow("naive Bayes classification")
        << false << true
        << lines(bayes, classifying,
                 {"Klasifikacija u toku", QStringLiteral("Zapisivanje datoteke Rezultati.txt u tijeku")});
    QTest::newRow("k-NN training") << true << false
                                   << lines(knn, learning,
                                            {"Parsiranje u toku", QStringLiteral("Izra\u010Dun te\u017Eina u tijeku"),
                                             QStringLiteral("Zapisivanje datoteke NauceniPodaciDijagnostikaKNN.txt u tijeku")});
    QTest::newRow("k-NN classification")
        << true << true
        << lines(knn, classifying, {"Parsiranje u toku", QStringLiteral("Zapisivanje datoteke Rezultati.txt u tijeku")});
  }
  // On a corpus of more records than the engine's fixed range for it (472
  // and 224 for "Medline bez K31"), with the file written as a phase of its
  // own, the bar still runs once from empty to full and never back.
  void passesShowTheirTextsInOrder() {
    QFETCH(bool, knn);
    QFETCH(bool, classify);
    QFETCH(QStringList, expected);
    CTempWorkDir dir;
    WriteLargeCorpus(600);
    CQuietServices services;
    CPostavke settings;
    settings.m_nK = 5;
    settings.m_bNbWriteLearnedDiag = settings.m_bKnnWriteLearnedDiag = true;
    settings.m_bNbWriteResultsDiag = settings.m_bKnnWriteResultsDiag = true;
    auto menu = OpenMenu(knn, settings, services.Lend());
    Click(*menu, "IDC_1072");
    if (classify) {
      services.progress.m_shown.clear();
      services.progress.m_values.clear();
      services.progress.m_opened = 0;
      Click(*menu, "IDC_1074");
    }
    QVERIFY(services.messages.m_messages.empty());
    QCOMPARE(services.progress.m_shown, expected);
    QCOMPARE(services.progress.m_opened, 1);
    QVERIFY(!services.progress.m_open);
    const std::vector<int>& values = services.progress.m_values;
    QVERIFY(!values.empty());
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QCOMPARE(values.back(), 1000);
  }

  void windowIsACentredPopUpWithStop() {
    CProgressView view;
    int stops = 0;
    view.Open(nullptr, [&] { ++stops; });
    CProgressDialog* window = view.Window();
    QVERIFY(window != nullptr && window->isVisible());
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window->isModal());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY((window->geometry().center() - centre).manhattanLength() <= 2);
    QCOMPARE(window->StopButton().text(), QStringLiteral("Prekini"));
    // Escape asks to stop as the button does; the job closes the window.
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(stops, 1);
    QVERIFY(window->isVisible());
    QVERIFY(!window->StopButton().isEnabled());
    view.SetValue(500);
    QCOMPARE(window->Bar().value(), 500);
    // A status longer than its line keeps its start and end, and shows
    // whole on hover; a short one has no tool tip.
    const QString longStatus = QStringLiteral("Zapisivanje datoteke NauceniPodaciDijagnostikaKNN.txt u tijeku");
    auto* statusLine = window->findChild<QLabel*>(QStringLiteral("IDC_1010"));
    view.SetStatus(longStatus);
    QVERIFY(statusLine->fontMetrics().horizontalAdvance(longStatus) > statusLine->width());
    QVERIFY(statusLine->text().startsWith(QStringLiteral("Zapisivanje")));
    QVERIFY(statusLine->text().endsWith(QStringLiteral("u tijeku")));
    QVERIFY(statusLine->fontMetrics().horizontalAdvance(statusLine->text()) <= statusLine->width());
    QCOMPARE(statusLine->toolTip(), longStatus);
    view.SetStatus(QStringLiteral("Parsiranje u toku"));
    QCOMPARE(statusLine->text(), QStringLiteral("Parsiranje u toku"));
    QVERIFY(statusLine->toolTip().isEmpty());
    view.Close();
    QVERIFY(view.Window() == nullptr);
  }

  // A window closed from outside during a pass is taken as closed.
  void windowGoneDuringAPassIsNotTouched() {
    CProgressView view;
    view.Open(nullptr, {});
    view.Window()->close();  // deletes itself
    QTRY_VERIFY(view.Window() == nullptr);
    view.SetTexts("a", "b", "c", "d");
    view.SetStatus("e");
    view.SetValue(5);
    view.Close();
  }
};

QTEST_MAIN(ProgressDialogTest)
#include "progress_dialog_test.moc"
