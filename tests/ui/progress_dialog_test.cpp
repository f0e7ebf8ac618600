// The progress window of the passes: its texts in the order the passes set
// them, the bar, and the window itself.

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QtTest>

#include "bayes/bayes_model.h"
#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "ui/progress_dialog.h"
#include "ui_test_support.h"

namespace {

// What the window showed at each refresh: title | process line | label | status.
class CRecordingProgress final : public CProgressDialogSink {
 public:
  void Open() override {
    CProgressDialogSink::Open();
    m_windowsOpened += Window() != nullptr && Window()->isVisible();
  }
  void Refresh() override {
    CProgressDialogSink::Refresh();
    CProgressDialog* window = Window();
    if (window == nullptr) return;
    const auto text = [&](const char* name) { return window->findChild<QLabel*>(QLatin1String(name))->text(); };
    m_shown << QStringList{text("IDC_1013"), text("IDC_1015"), text("IDC_1016"), text("IDC_1010")}.join(" | ");
  }
  void Close() override {
    if (Window() != nullptr) m_stepsAtClose = Window()->Bar().value();
    CProgressDialogSink::Close();
  }

  QStringList m_shown;
  int m_windowsOpened = 0;
  int m_stepsAtClose = -1;
};

}  // namespace

class ProgressDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void passesShowTheirTextsInOrder_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<bool>("classify");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("records");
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
                  QStringLiteral("Izra\u010Dun vjerojatnosti rije\u010Di u tijeku")})
        << 4;
    QTest::newRow("naive Bayes classification")
        << false << true << lines(bayes, classifying, {"Klasifikacija u toku"}) << 3;
    QTest::newRow("k-NN training") << true << false
                                   << lines(knn, learning,
                                            {"Parsiranje u toku", QStringLiteral("Izra\u010Dun te\u017Eina u tijeku")})
                                   << 4;
    QTest::newRow("k-NN classification") << true << true << lines(knn, classifying, {"Parsiranje u toku"}) << 3;
  }
  void passesShowTheirTextsInOrder() {
    QFETCH(bool, knn);
    QFETCH(bool, classify);
    QFETCH(QStringList, expected);
    QFETCH(int, records);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CPostavke settings;
    settings.m_nK = 5;
    CRecordingMessages messages;
    CRecordingProgress progress;
    CClassifierEngine engine(progress, messages);
    engine.m_pPostavke = &settings;
    CBayesModel bayes;
    CKnnModel knnModel;
    engine.m_pBayesModel = &bayes;
    engine.m_pKnnModel = &knnModel;
    engine.LoadStopWords();
    const auto train = [&] { knn ? engine.TrainKnn() : engine.TrainBayes(); };
    train();
    if (classify) {
      progress.m_shown.clear();
      progress.m_windowsOpened = 0;
      auto results = knn ? engine.ClassifyKnn() : engine.ClassifyBayes();
      QVERIFY(results != nullptr);
    }
    QVERIFY(messages.m_messages.empty());
    QCOMPARE(progress.m_shown, expected);
    QCOMPARE(progress.m_windowsOpened, 1);
    QCOMPARE(progress.m_stepsAtClose, records);  // one step per record
    QVERIFY(progress.Window() == nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* window : QApplication::topLevelWidgets())
      QVERIFY(qobject_cast<CProgressDialog*>(window) == nullptr);
  }

  void windowIsACentredPopUpWithoutTitleBar() {
    CProgressDialogSink sink;
    sink.Open();
    CProgressDialog* window = sink.Window();
    QVERIFY(window != nullptr && window->isVisible());
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window->isModal());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY((window->geometry().center() - centre).manhattanLength() <= 2);
    sink.Close();
    QVERIFY(sink.Window() == nullptr);
  }

  void barStartsAgainPastItsEnd() {
    CProgressDialogSink sink;
    sink.Open();
    sink.SetRange(0, 2);
    sink.SetStep(1);
    QProgressBar& bar = sink.Window()->Bar();
    sink.Step();
    sink.Step();
    QCOMPARE(bar.value(), 2);
    sink.Step();
    QCOMPARE(bar.value(), 0);
    sink.Step();
    QCOMPARE(bar.value(), 1);
    sink.Close();
  }

  // A window closed from outside during a pass is taken as closed.
  void windowGoneDuringAPassIsNotTouched() {
    CProgressDialogSink sink;
    sink.Open();
    sink.Window()->close();  // deletes itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(sink.Window() == nullptr);
    sink.SetTexts("a", "b", "c", "d");
    sink.Refresh();
    sink.SetRange(0, 5);
    sink.Step();
    sink.Close();
  }
};

QTEST_MAIN(ProgressDialogTest)
#include "progress_dialog_test.moc"
