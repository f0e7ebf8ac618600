// The algorithm menus: button states, the gated files and dialogs and their
// order, the result set's lifetime, the stop-word load on every opening.

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <new>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "ui/menu_dialogs.h"
#include "ui/pass_jobs.h"
#include "ui/qt_text.h"
#include "ui_test_support.h"

namespace {

// Enabled state of 1072, 1073, 1074, 1075 and "Izlaz", as a string of 0 and 1.
QString EnabledButtons(QWidget& dialog) {
  QString state;
  for (const char* name : {"IDC_1072", "IDC_1073", "IDC_1074", "IDC_1075", "IDOK"})
    state += Button(dialog, name).isEnabled() ? '1' : '0';
  return state;
}

void SetSwitches(CPostavke& settings, bool knn, bool on) {
  if (knn) {
    settings.m_bKnnWriteLearnedDiag = settings.m_bKnnShowLearned = on;
    settings.m_bKnnWriteResultsDiag = settings.m_bKnnShowResults = on;
  } else {
    settings.m_bNbWriteLearnedDiag = settings.m_bNbShowLearned = on;
    settings.m_bNbWriteResultsDiag = settings.m_bNbShowResults = on;
  }
}

// Everything the model has learned, as its learned-data file would say it.
std::string ModelText(CAlgorithmMenuDialog& menu, bool knn) {
  if (knn) return static_cast<CKnnMenuDialog&>(menu).Model().DiagnosticsText();
  return static_cast<CBayesMenuDialog&>(menu).Model().DiagnosticsText();
}

QString LearnedFile(bool knn) {
  return QString::fromLatin1(knn ? CKnnModel::kDiagnosticsFile : CBayesModel::kDiagnosticsFile);
}

// Where a job runs out of memory: after the training pass, halfway through
// writing the learned file (a first piece already in its temporary file), or
// after the classification pass.
enum class EOutOfMemory { None, Training, Writing, Classification };

// A menu whose jobs run out of memory where the test says, as if an
// allocation had failed there.
template <typename Menu>
class COutOfMemoryMenu final : public Menu {
 public:
  using Menu::Menu;
  EOutOfMemory m_where = EOutOfMemory::None;

 protected:
  void Train() override {
    Menu::Train();
    if (m_where == EOutOfMemory::Training) throw std::bad_alloc();
  }
  bool WriteLearned() override {
    if (m_where != EOutOfMemory::Writing) return Menu::WriteLearned();
    const ReportProducer produce = [](std::string& text, const std::function<void()>& drain) {
      text.assign(size_t{1} << 17, 'x');
      drain();
      throw std::bad_alloc();
    };
    return WriteReportStoppable(FromQt(LearnedFile(this->IsKnn())), produce, this->Runner(), 2);
  }
  std::unique_ptr<CClassificationResults> Classify() override {
    auto results = Menu::Classify();
    if (m_where == EOutOfMemory::Classification) throw std::bad_alloc();
    return results;
  }
};

void AddAlgorithmRows() {
  QTest::addColumn<bool>("knn");
  QTest::newRow("naive Bayes") << false;
  QTest::newRow("k-NN") << true;
}

}  // namespace

class MenuDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithOnlyTrainingAndExit_data() { AddAlgorithmRows(); }
  void opensWithOnlyTrainingAndExit() {
    QFETCH(bool, knn);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    auto menu = OpenMenu(knn, settings, services.Lend());
    QCOMPARE(EnabledButtons(*menu), QStringLiteral("10001"));
    QVERIFY(services.messages.m_messages.empty());
    QVERIFY(Button(*menu, "IDOK").isDefault());
    // Only the naive Bayes menu has a close box.
    QCOMPARE(menu->windowFlags().testFlag(Qt::WindowCloseButtonHint), !knn);
    QCOMPARE(menu->windowTitle(), knn ? QStringLiteral("k - nn algoritam - glavni izbornik")
                                      : QStringLiteral("Naivni Bayesov klasifikator - glavni izbornik"));
  }

  // Opened, trained, classified: which files are written and which dialogs
  // asked for, in which order, with every switch of the algorithm on or off.
  void trainAndClassify_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<bool>("switches");
    QTest::newRow("naive Bayes, switches off") << false << false;
    QTest::newRow("naive Bayes, switches on") << false << true;
    QTest::newRow("k-NN, switches off") << true << false;
    QTest::newRow("k-NN, switches on") << true << true;
  }
  void trainAndClassify() {
    QFETCH(bool, knn);
    QFETCH(bool, switches);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    SetSwitches(settings, knn, switches);
    SetSwitches(settings, !knn, !switches);  // the other algorithm's switches must not count
    auto menu = OpenMenu(knn, settings, services.Lend());
    auto& events = services.viewer.m_events;

    Button(*menu, "IDC_1072").click();
    QCOMPARE(EnabledButtons(*menu), QStringLiteral("11101"));
    QCOMPARE(QFile::exists(LearnedFile(knn)), switches);
    QVERIFY(!QFile::exists(LearnedFile(!knn)));
    QCOMPARE(static_cast<int>(events.size()), switches ? 1 : 0);
    if (switches) {
      QCOMPARE(events[0].kind, knn ? QStringLiteral("knn-learned") : QStringLiteral("bayes-learned"));
      QVERIFY(events[0].learnedFileExisted);  // the file is written before the dialog shows
    }

    events.clear();
    Button(*menu, "IDC_1073").click();
    QCOMPARE(static_cast<int>(events.size()), 1);

    events.clear();
    Button(*menu, "IDC_1074").click();
    QCOMPARE(EnabledButtons(*menu), QStringLiteral("11111"));
    QVERIFY(menu->Results() != nullptr);
    QCOMPARE(menu->Results()->m_nDocuments, 3);
    QCOMPARE(QFile::exists(CClassificationResults::kResultsFile), switches);
    QCOMPARE(static_cast<int>(events.size()), switches ? 1 : 0);
    if (switches) {
      QCOMPARE(events[0].kind, QStringLiteral("results"));
      QCOMPARE(events[0].shown, static_cast<const void*>(menu->Results()));
      QVERIFY(events[0].resultsFileExisted);
    }
    QVERIFY(services.messages.m_messages.empty());
  }

  void laterPassesKeepTheButtonsAndReplaceTheResults_data() { AddAlgorithmRows(); }
  void laterPassesKeepTheButtonsAndReplaceTheResults() {
    QFETCH(bool, knn);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    SetSwitches(settings, knn, false);
    auto menu = OpenMenu(knn, settings, services.Lend());
    Button(*menu, "IDC_1072").click();
    Button(*menu, "IDC_1074").click();
    const int firstDocuments = menu->Results()->m_nDocuments;

    Button(*menu, "IDC_1074").click();
    const CClassificationResults* second = menu->Results();
    QVERIFY(second != nullptr);
    QCOMPARE(second->m_nDocuments, firstDocuments);

    // A second training keeps the last result set on 1075.
    Button(*menu, "IDC_1072").click();
    QCOMPARE(EnabledButtons(*menu), QStringLiteral("11111"));
    Button(*menu, "IDC_1075").click();
    QCOMPARE(services.viewer.m_events.back().shown, static_cast<const void*>(second));
  }

  void closingReleasesTheResults_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<bool>("escape");
    QTest::newRow("naive Bayes, Izlaz") << false << false;
    QTest::newRow("naive Bayes, Escape") << false << true;
    QTest::newRow("k-NN, Izlaz") << true << false;
    QTest::newRow("k-NN, Escape") << true << true;
  }
  void closingReleasesTheResults() {
    QFETCH(bool, knn);
    QFETCH(bool, escape);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    SetSwitches(settings, knn, false);
    auto menu = OpenMenu(knn, settings, services.Lend());
    menu->show();
    Button(*menu, "IDC_1072").click();
    Button(*menu, "IDC_1074").click();
    QVERIFY(menu->Results() != nullptr);
    if (escape)
      QTest::keyClick(menu.get(), Qt::Key_Escape);
    else
      Button(*menu, "IDOK").click();
    QVERIFY(!menu->isVisible());
    QVERIFY(menu->Results() == nullptr);
  }

  // The stop words are loaded on every opening, whatever the parser rule,
  // and a missing file is reported before the menu is shown.
  void missingStopWordsAreReportedOnOpening_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<int>("useStopWords");
    QTest::newRow("naive Bayes, stop-word rule") << false << 1;
    QTest::newRow("naive Bayes, length rule") << false << 0;
    QTest::newRow("k-NN, length rule") << true << 0;
  }
  void missingStopWordsAreReportedOnOpening() {
    QFETCH(bool, knn);
    QFETCH(int, useStopWords);
    CTempWorkDir dir;
    WriteTinyCorpus();
    QFile::remove("english.stop.txt");
    CQuietServices services;
    CPostavke settings;
    settings.m_bUseStopWords = useStopWords;
    auto menu = OpenMenu(knn, settings, services.Lend());
    QVERIFY(!menu->isVisible());
    QCOMPARE(services.messages.m_messages,
             std::vector<std::string>{"Datoteka " + QDir::current().absoluteFilePath("english.stop.txt").toStdString() +
                                      " nije na\xF0" "ena! Nisu u\xE8itane stop rije\xE8i!"});
    QCOMPARE(EnabledButtons(*menu), QStringLiteral("10001"));
  }

  // A pass that cannot read its corpus file leaves the menu as it was: the
  // message names the full path, the progress view is closed before it, no
  // window opens, no file is written, model and result set stay.
  void missingCorpusLeavesTheMenuAsItWas_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<int>("passesBefore");  // 0 none, 1 trained, 2 trained and classified
    QTest::addColumn<bool>("classify");
    QTest::newRow("naive Bayes, first training") << false << 0 << false;
    QTest::newRow("naive Bayes, training again") << false << 2 << false;
    QTest::newRow("naive Bayes, classification") << false << 2 << true;
    QTest::newRow("k-NN, first training") << true << 0 << false;
    QTest::newRow("k-NN, training again") << true << 2 << false;
    QTest::newRow("k-NN, classification") << true << 1 << true;
  }
  void missingCorpusLeavesTheMenuAsItWas() {
    QFETCH(bool, knn);
    QFETCH(int, passesBefore);
    QFETCH(bool, classify);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    SetSwitches(settings, knn, true);
    auto menu = OpenMenu(knn, settings, services.Lend());
    if (passesBefore >= 1) Button(*menu, "IDC_1072").click();
    if (passesBefore >= 2) Button(*menu, "IDC_1074").click();
    const QString buttons = EnabledButtons(*menu);
    const std::string model = ModelText(*menu, knn);
    const std::string learned = ReadBytes(LearnedFile(knn));
    const std::string results = ReadBytes(CClassificationResults::kResultsFile);
    const CClassificationResults* resultSet = menu->Results();
    const size_t windows = services.viewer.m_events.size();

    const QString missing = classify ? "MedlineTestK31.txt" : "MedlineTrainingK31.txt";
    QVERIFY(QFile::remove(missing));
    Button(*menu, classify ? "IDC_1074" : "IDC_1072").click();

    const std::string path = FromQt(QDir::toNativeSeparators(QDir::current().absoluteFilePath(missing)));
    QCOMPARE(services.messages.m_messages, std::vector<std::string>{"Datoteka " + path + " nije na\xF0" "ena!"});
    QCOMPARE(services.messages.m_viewOpen, std::vector<bool>{false});
    QVERIFY(!services.progress.m_open);
    QCOMPARE(EnabledButtons(*menu), buttons);
    QCOMPARE(ModelText(*menu, knn), model);
    QCOMPARE(ReadBytes(LearnedFile(knn)), learned);
    QCOMPARE(ReadBytes(CClassificationResults::kResultsFile), results);
    QCOMPARE(menu->Results(), resultSet);
    QCOMPARE(services.viewer.m_events.size(), windows);
    QCOMPARE(QDir().entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());  // no temporary file left
  }

  // A pass or a file write that runs out of memory ends as a failed pass:
  // the progress window closes, the message says memory ran out, model,
  // result set, files and buttons are as before, no temporary file stays,
  // and the next pass runs as usual.
  void outOfMemoryLeavesTheMenuAsItWas_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<int>("where");
    for (const bool knn : {false, true}) {
      const char* name = knn ? "k-NN" : "naive Bayes";
      QTest::newRow(qPrintable(QStringLiteral("%1, training").arg(name))) << knn << int(EOutOfMemory::Training);
      QTest::newRow(qPrintable(QStringLiteral("%1, learned file").arg(name))) << knn << int(EOutOfMemory::Writing);
      QTest::newRow(qPrintable(QStringLiteral("%1, classification").arg(name)))
          << knn << int(EOutOfMemory::Classification);
    }
  }
  void outOfMemoryLeavesTheMenuAsItWas() {
    QFETCH(bool, knn);
    QFETCH(int, where);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    SetSwitches(settings, knn, true);
    std::unique_ptr<CAlgorithmMenuDialog> menu;
    EOutOfMemory* failure = nullptr;
    if (knn) {
      auto failing = std::make_unique<COutOfMemoryMenu<CKnnMenuDialog>>(settings, services.Lend());
      failure = &failing->m_where;
      menu = std::move(failing);
    } else {
      auto failing = std::make_unique<COutOfMemoryMenu<CBayesMenuDialog>>(settings, services.Lend());
      failure = &failing->m_where;
      menu = std::move(failing);
    }
    Button(*menu, "IDC_1072").click();
    Button(*menu, "IDC_1074").click();
    const QString buttons = EnabledButtons(*menu);
    const std::string model = ModelText(*menu, knn);
    const std::string learned = ReadBytes(LearnedFile(knn));
    const std::string results = ReadBytes(CClassificationResults::kResultsFile);
    const CClassificationResults* resultSet = menu->Results();
    const size_t windows = services.viewer.m_events.size();
    const QStringList files = QDir().entryList(QDir::Files | QDir::Hidden);  // temporary files are hidden
    QVERIFY(services.messages.m_messages.empty());

    *failure = static_cast<EOutOfMemory>(where);
    Button(*menu, where == int(EOutOfMemory::Classification) ? "IDC_1074" : "IDC_1072").click();

    QCOMPARE(services.messages.m_messages, std::vector<std::string>{"Nema dovoljno memorije; rad je prekinut."});
    QCOMPARE(services.messages.m_viewOpen, std::vector<bool>{false});
    QVERIFY(!services.progress.m_open);
    QVERIFY(menu->isEnabled());
    QVERIFY(!menu->Busy());
    QCOMPARE(EnabledButtons(*menu), buttons);
    QCOMPARE(ModelText(*menu, knn), model);
    QCOMPARE(ReadBytes(LearnedFile(knn)), learned);
    QCOMPARE(ReadBytes(CClassificationResults::kResultsFile), results);
    QCOMPARE(menu->Results(), resultSet);
    QCOMPARE(services.viewer.m_events.size(), windows);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), files);

    *failure = EOutOfMemory::None;
    Button(*menu, "IDC_1072").click();
    Button(*menu, "IDC_1074").click();
    QCOMPARE(services.messages.m_messages.size(), size_t{1});
    QVERIFY(menu->Results() != nullptr);
  }

  // "Prekini" halfway through a pass on a large corpus: the interface kept
  // turning while the pass ran (a timer ticked and the stop was taken), and
  // model, result set, files and buttons are as before the pass.
  void stoppedPassLeavesTheMenuAsItWas_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<bool>("classify");
    QTest::newRow("naive Bayes, training") << false << false;
    QTest::newRow("naive Bayes, classification") << false << true;
    QTest::newRow("k-NN, training") << true << false;
    QTest::newRow("k-NN, classification") << true << true;
  }
  void stoppedPassLeavesTheMenuAsItWas() {
    QFETCH(bool, knn);
    QFETCH(bool, classify);
    CTempWorkDir dir;
    WriteLargeCorpus(knn ? 2000 : 4000);
    CQuietServices services;
    CPostavke settings;
    SetSwitches(settings, knn, true);
    auto menu = OpenMenu(knn, settings, services.Lend());
    Button(*menu, "IDC_1072").click();
    Button(*menu, "IDC_1074").click();
    const QString buttons = EnabledButtons(*menu);
    const std::string model = ModelText(*menu, knn);
    const std::string learned = ReadBytes(LearnedFile(knn));
    const std::string results = ReadBytes(CClassificationResults::kResultsFile);
    const CClassificationResults* resultSet = menu->Results();
    const size_t windows = services.viewer.m_events.size();
    services.progress.m_values.clear();

    int ticksWhileBusy = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ticksWhileBusy += menu->Busy(); });
    ticker.start(0);
    // The worker waits past a fifth of the bar until the stop is taken, so
    // that a quick pass cannot end before it.
    menu->Runner().SetAdvanceHook([&runner = menu->Runner()](size_t) {
      QElapsedTimer waited;
      waited.start();
      while (runner.Value() >= 200 && !runner.StopRequested() && waited.elapsed() < 5000) QThread::msleep(2);
    });
    bool stopped = false;
    services.progress.m_onUpdate = [&](int value, const QString&, const std::function<void()>& stop) {
      if (value >= 200 && !stopped) {
        stopped = true;
        stop();
      }
    };
    Button(*menu, classify ? "IDC_1074" : "IDC_1072").click();
    ticker.stop();

    QVERIFY(stopped);
    QVERIFY(ticksWhileBusy > 0);
    QVERIFY(services.progress.m_values.back() < 1000);
    QVERIFY(!services.progress.m_open);
    QVERIFY(services.messages.m_messages.empty());
    QCOMPARE(EnabledButtons(*menu), buttons);
    QCOMPARE(ModelText(*menu, knn), model);
    QCOMPARE(ReadBytes(LearnedFile(knn)), learned);
    QCOMPARE(ReadBytes(CClassificationResults::kResultsFile), results);
    QCOMPARE(menu->Results(), resultSet);
    QCOMPARE(services.viewer.m_events.size(), windows);
  }

  // The learned file written through a temporary file: complete, the same
  // bytes as the direct writer; stopped, the earlier file stays as it was.
  void stoppableWriterKeepsTheEarlierFile() {
    CTempWorkDir dir;
    CRecordingView view;
    CRecordingMessages messages;
    CJobRunner runner(view, messages);
    const ReportProducer produce = [](std::string& text, const std::function<void()>& drain) {
      for (int i = 0; i < 1000; ++i) {
        text += "line " + std::to_string(i) + "\n";
        drain();
      }
    };
    std::string direct;
    produce(direct, [] {});
    WriteBytes("report.txt", "earlier");
    runner.RequestStop();
    QVERIFY(!WriteReportStoppable("report.txt", produce, runner, 0));
    QCOMPARE(ReadBytes("report.txt"), std::string("earlier"));
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
    QVERIFY(runner.Run([] {}));  // a new job clears the request
    QVERIFY(WriteReportStoppable("report.txt", produce, runner, 0));
    QVERIFY(WriteReportFile("direct.txt", direct, messages) == WriteStatus::Written);
    QCOMPARE(ReadBytes("report.txt"), ReadBytes("direct.txt"));
    QCOMPARE(QDir().entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());  // no temporary file left
    QVERIFY(messages.m_messages.empty());
  }

  void tabOrderOfTheTemplates_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("naive Bayes") << false << QStringList{"IDOK", "IDC_1072", "variantButton", "crossValidationButton", "historyButton", "saveModelButton", "IDC_1073", "sweepButton", "IDC_1074", "classifyTextButton", "IDC_1075", "evaluationButton"};
    QTest::newRow("k-NN") << true << QStringList{"IDOK", "IDC_1075", "evaluationButton", "IDC_1074", "classifyTextButton", "IDC_1073", "sweepButton", "IDC_1072", "variantButton", "crossValidationButton", "historyButton", "saveModelButton"};
  }
  void tabOrderOfTheTemplates() {
    QFETCH(bool, knn);
    QFETCH(QStringList, order);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    auto menu = OpenMenu(knn, settings, services.Lend());
    QStringList chain;
    QWidget* widget = &Button(*menu, "IDOK");
    do {
      if (qobject_cast<QPushButton*>(widget)) chain << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != &Button(*menu, "IDOK") && chain.size() < 14);
    QCOMPARE(chain, order);
  }
};

QTEST_MAIN(MenuDialogsTest)
#include "menu_dialogs_test.moc"
