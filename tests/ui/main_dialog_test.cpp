// The settings dialog: first start, the settings file through the controls,
// the parser rule, the sliders and the start of the menu dialogs.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include "evaluation/classification_results.h"
#include "settings/settings_file.h"
#include "ui/corpus_choice.h"
#include "ui/main_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/message_box_sink.h"
#include "ui/qt_text.h"
#include "ui_test_support.h"

namespace {

// Ticked lists the names in the order of this array, so every expected list compared with it must
// follow the same order. The defaults tick four of these twelve boxes (1058, 1060, 1066, 1070),
// and inverting all twelve leaves the other eight ticked.
const char* const kCheckBoxes[] = {"IDC_1058", "IDC_1059", "IDC_1060", "IDC_1061", "IDC_1062", "IDC_1063",
                                   "IDC_1065", "IDC_1066", "IDC_1067", "IDC_1068", "IDC_1069", "IDC_1070"};

// Gathers the names of the ticked boxes only. A box that is missing or unticked simply does not
// appear, so the comparison against a QStringList checks both which boxes are ticked and their
// order.
QStringList Ticked(QWidget& dialog) {
  QStringList ticked;
  for (const char* name : kCheckBoxes)
    if (Get<QCheckBox>(dialog, name).isChecked()) ticked << QLatin1String(name);
  return ticked;
}

// The controls whose enabled state follows the parser rule.
void CheckParserControls(QWidget& dialog, bool stopWordRule) {
  // The two radios must be exclusive. Under the stop-word rule (1083) only the stop-word file edit
  // is enabled. Under the other rule (1082) the edit is disabled, and the slider 1056 and its two
  // labels are enabled instead.
  QCOMPARE(Get<QRadioButton>(dialog, "IDC_1083").isChecked(), stopWordRule);
  QCOMPARE(Get<QRadioButton>(dialog, "IDC_1082").isChecked(), !stopWordRule);
  QCOMPARE(Get<QLineEdit>(dialog, "IDC_1084").isEnabled(), stopWordRule);
  QCOMPARE(Get<QSlider>(dialog, "IDC_1056").isEnabled(), !stopWordRule);
  QCOMPARE(Get<QLabel>(dialog, "IDC_1085").isEnabled(), !stopWordRule);
  QCOMPARE(Get<QLabel>(dialog, "IDC_1086").isEnabled(), !stopWordRule);
}

// Runs training and classification in the naive Bayes menu, as the user
// would, and keeps the messages and the result set.
struct CMenuRun {
  // Copied from the menu's own quiet services after each run, so a later run replaces it and never
  // appends to it.
  std::vector<std::string> messages;
  std::string dataset;  // the corpus the result set names
  // Assigned only when the menu has a result set. If a run produces none, this field and dataset
  // keep the values of the previous run.
  size_t documents = 0;
  bool learned = false;  // the learned-data button came on
  // Stays -1 until the runner has been called at least once. After that it holds m_nDataset of the
  // settings the main dialog passed in.
  int32_t settingsDataset = -1;
};

// The lambda holds run by reference, so run must outlive every click that can call it. It ignores
// the algorithm index and always opens the naive Bayes menu. It gives the menu fresh quiet
// services but borrows the corpus from the lent ones. That way the folder or own-corpus choice
// reaches the menu, while the menu's messages stay apart from the main dialog's.
CMainDialog::MenuRunner RecordingRunner(CMenuRun& run) {
  return [&run](int, const CPostavke& settings, const CUiServices& lent) {
    CQuietServices own;
    CUiServices services = own.Lend();
    services.corpus = lent.corpus;
    CBayesMenuDialog menu(settings, services);
    // Classification is clicked only if the learned-data button came on after training, so a
    // failed training leaves learned false and no result set.
    Get<QPushButton>(menu, "IDC_1072").click();
    run.learned = Get<QPushButton>(menu, "IDC_1073").isEnabled();
    if (run.learned) Get<QPushButton>(menu, "IDC_1074").click();
    run.messages = own.messages.m_messages;
    // Results() may be null, for example when classification was never clicked. The result fields
    // are read only when it is not null.
    if (menu.Results() != nullptr) {
      run.dataset = menu.Results()->m_strDataset;
      run.documents = menu.Results()->m_lstDocuments.size();
    }
    run.settingsDataset = settings.m_nDataset;
  };
}

// Counts lines that start with ".I ", one per record. It returns -1 when the file cannot be
// opened, so a comparison with a document count of 0 still fails instead of passing by accident.
int RecordsIn(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  int records = 0;
  while (!file.atEnd())
    if (file.readLine().startsWith(".I ")) ++records;
  return records;
}

}  // namespace

// The cases look for the settings file by its bare name and expect the corpus folder edit to start
// at the temporary folder. Each case therefore relies on its CTempWorkDir being the working
// directory while the dialogs run.
class MainDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // The remembered corpus choice goes to a folder of its own, emptied
  // before every case.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  // Test mode, switched on once in initTestCase, sends the corpus choice file to a test location.
  // Deleting it before every case keeps a choice saved by one case from showing up at the start of
  // the next.
  void init() { QFile::remove(CorpusChoiceFile()); }

  // The named corpus and the stop words come from the chosen folder; the own
  // corpus is read from its two files under its own name; the settings record
  // keeps its named corpus and its size; the choice comes back at the next
  // start.
  void corpusFolderAndOwnCorpusEndToEnd() {
    CTempWorkDir dir;
    QDir().mkdir(QStringLiteral("mapa"));
    // The tiny corpus is written into "mapa" only, and the working directory is then restored. A
    // successful run below therefore proves that the chosen folder, not the working directory, was
    // read.
    QDir::setCurrent(dir.Path() + QStringLiteral("/mapa"));
    WriteTinyCorpus();
    QDir::setCurrent(dir.Path());
    CQuietServices services;
    CMenuRun run;
    {
      CMainDialog dialog(services.Lend());
      QCOMPARE(Get<QLineEdit>(dialog, "editCorpusFolder").text(), QDir::toNativeSeparators(dir.Path()));
      dialog.SetMenuRunner(RecordingRunner(run));
      // A relative folder name is resolved against the working directory and shown as an absolute
      // path in native separators.
      dialog.ChooseCorpusFolder(QStringLiteral("mapa"));
      QCOMPARE(Get<QLineEdit>(dialog, "editCorpusFolder").text(),
               QDir::toNativeSeparators(dir.Path() + QStringLiteral("/mapa")));
      Get<QPushButton>(dialog, "IDC_1012").click();
      // No message at all means the stop-word file was also found in "mapa". Without it the run
      // would add a message, as in missingOwnFileAndGoneFolder.
      QCOMPARE(run.messages, std::vector<std::string>());  // stop words found in the folder
      QCOMPARE(run.dataset, std::string("Medline bez K31"));
      QCOMPARE(run.documents, size_t{3});

      const QString demo = QStringLiteral(SORTILO_DEMO_DIR);
      dialog.ChooseOwnFile(true, demo + QStringLiteral("/ReutersTraining.txt"));
      dialog.ChooseOwnFile(false, demo + QStringLiteral("/ReutersTest.txt"));
      // Choosing the own files is enough to select the own-corpus radio; no click on it is needed.
      QVERIFY(Get<QRadioButton>(dialog, "radioOwnCorpus").isChecked());
      Get<QLineEdit>(dialog, "editOwnName").setText(u"Moj Reuters \u0161"_qs);
      Get<QPushButton>(dialog, "IDC_1012").click();
      QCOMPARE(run.messages, std::vector<std::string>());
      // The name typed as Unicode reaches the result set in one byte per character: here š becomes
      // the single byte 0x9A.
      QCOMPARE(run.dataset, std::string("Moj Reuters \x9A"));
      // Every record of the test file must be classified. RecordsIn gives -1 if the file is
      // missing, which can never equal a document count.
      QCOMPARE(int(run.documents), RecordsIn(demo + QStringLiteral("/ReutersTest.txt")));
      // With the own corpus chosen, the settings passed to the runner carry dataset 2. The saved
      // record at 374 keeps the same value.
      QCOMPARE(run.settingsDataset, 2);
      Get<QPushButton>(dialog, "IDC_1000").click();
      // The settings file has a fixed size of 83 bytes here, whatever name the own corpus has.
      QCOMPARE(ReadBytes(QString::fromLatin1(kSettingsFileName)).size(), size_t{83});
      QCOMPARE(dialog.Settings().m_nDataset, 2);
      Get<QPushButton>(dialog, "IDOK").click();
    }
    // A second dialog in the same process must read back the folder, the own-corpus flag and its
    // name, all saved by the first dialog.
    CMainDialog again(services.Lend());
    const SCorpusChoice remembered = again.CorpusChoice();
    QVERIFY(remembered.ownChosen);
    QCOMPARE(remembered.folder, dir.Path() + QStringLiteral("/mapa"));
    QCOMPARE(remembered.name, u"Moj Reuters \u0161"_qs);
    // Only the end of the path is compared, because the demo folder's absolute location depends on
    // where the sources are.
    QVERIFY(remembered.testFile.endsWith(QStringLiteral("data/demo/ReutersTest.txt")));
    // The named corpus is chosen again with its own button.
    Get<QRadioButton>(again, "IDC_1053").click();
    // Clicking the named-corpus radio clears ownChosen, while the own files and name stay
    // remembered.
    QVERIFY(!again.CorpusChoice().ownChosen);
  }

  // A missing own file is named in full and the pass changes nothing; a
  // remembered folder that is gone falls back to the working directory.
  void missingOwnFileAndGoneFolder() {
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CMenuRun run;
    {
      CMainDialog dialog(services.Lend());
      dialog.SetMenuRunner(RecordingRunner(run));
      // The folder does not exist yet, so neither the stop words nor any relative file can be
      // found in it.
      dialog.ChooseCorpusFolder(dir.Path() + QStringLiteral("/nestat"));  // not yet there
      dialog.ChooseOwnFile(true, QStringLiteral("nema.txt"));
      dialog.ChooseOwnFile(false, QStringLiteral("MedlineTestK31.txt"));
      Get<QPushButton>(dialog, "IDC_1012").click();
      // The relative own file name is resolved against the working directory, not against the
      // chosen folder, and the message must contain the full native path.
      const std::string full = FromQt(QDir::toNativeSeparators(dir.Path() + QStringLiteral("/nema.txt")));
      // The first message is about the stop words; the second names the missing training file.
      // Training fails, so the learned button stays off and no diagnostics file is written.
      QCOMPARE(run.messages.size(), size_t{2});  // the stop words are not in that folder either
      QVERIFY2(run.messages[1].find(full) != std::string::npos, run.messages[1].c_str());
      QVERIFY(!run.learned);
      QVERIFY(!QFile::exists(QString::fromLatin1(CBayesModel::kDiagnosticsFile)));
    }
    CMainDialog again(services.Lend());
    // The remembered folder does not exist at the next start, so the choice comes back with an
    // empty folder. The edit then shows the working directory.
    QCOMPARE(again.CorpusChoice().folder, QString());
    QCOMPARE(Get<QLineEdit>(again, "editCorpusFolder").text(), QDir::toNativeSeparators(dir.Path()));
  }

  void firstStartShowsTheDefaults() {
    CTempWorkDir dir;
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    QVERIFY(services.messages.m_messages.empty());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sortilo v0.9"));
    QVERIFY(Get<QRadioButton>(dialog, "IDC_1071").isChecked());
    QVERIFY(Get<QRadioButton>(dialog, "IDC_1055").isChecked());
    CheckParserControls(dialog, true);
    QCOMPARE(Get<QLineEdit>(dialog, "IDC_1084").text(), QStringLiteral("english.stop.txt"));
    // Default slider values are k 3, minimum word length 4 and minimum occurrences 3.
    QCOMPARE(Get<QSlider>(dialog, "IDC_1064").value(), 3);
    QCOMPARE(Get<QSlider>(dialog, "IDC_1056").value(), 4);
    QCOMPARE(Get<QSlider>(dialog, "IDC_1057").value(), 3);
    QCOMPARE(Ticked(dialog), (QStringList{"IDC_1058", "IDC_1060", "IDC_1066", "IDC_1070"}));
    QVERIFY(!QFile::exists(kSettingsFileName));
  }

  // Every control goes to the file and comes back, except the algorithm,
  // which always starts on naive Bayes.
  void savedSettingsComeBackThroughTheControls() {
    CTempWorkDir dir;
    CQuietServices services;
    {
      CMainDialog dialog(services.Lend());
      // k-NN is selected before saving, yet the reopened dialog at 467 is back on naive Bayes,
      // because the algorithm is not restored from the file.
      Get<QRadioButton>(dialog, "IDC_1052").click();
      Get<QRadioButton>(dialog, "IDC_1053").click();
      Get<QRadioButton>(dialog, "IDC_1082").click();
      Get<QLineEdit>(dialog, "IDC_1084").setText(u"stop rije\u010Di.txt"_qs);
      Get<QSlider>(dialog, "IDC_1064").setValue(7);
      Get<QSlider>(dialog, "IDC_1056").setValue(6);
      Get<QSlider>(dialog, "IDC_1057").setValue(2);
      // Each click flips one box, so the saved booleans at 461 and 462 are the opposites of the
      // defaults.
      for (const char* name : kCheckBoxes) Get<QCheckBox>(dialog, name).click();  // invert every one
      Get<QPushButton>(dialog, "IDC_1000").click();
    }
    QVERIFY(services.messages.m_messages.empty());
    // The save is confirmed, with the full path of the file.
    const QString path = QDir::toNativeSeparators(QDir::current().absoluteFilePath(kSettingsFileName));
    // A successful save gives exactly one notice, naming the absolute native path of the file, and
    // no warning message.
    QCOMPARE(services.notices.m_messages,
             std::vector<std::string>{FromQt(QStringLiteral("Postavke su spremljene u %1.").arg(path))});

    CPostavke saved;
    QVERIFY(LoadSettingsFile(kSettingsFileName, saved).opened);
    // Dataset 0 is what the named-corpus radio 1053 stores. Stop-word use 0 comes from choosing
    // the rule 1082.
    QCOMPARE(saved.m_nDataset, 0);
    QCOMPARE(saved.m_bUseStopWords, 0);
    // č in the edit is stored as the single byte 0xE8.
    QCOMPARE(saved.m_strStopWordsFile, std::string("stop rije\xE8i.txt"));
    QCOMPARE(saved.m_nK, int16_t{7});
    QCOMPARE(saved.m_nMinWordLength, 6);
    QCOMPARE(saved.m_nMinOccurrences, 2);
    QVERIFY(!saved.m_bNbShowLearned && !saved.m_bNbShowResults && !saved.m_bKnnShowResults && !saved.m_bKnnShowLearned);
    QVERIFY(saved.m_bNbWriteLearnedDiag && saved.m_bNbWriteResultsDiag && saved.m_bNbTimeTraining &&
            saved.m_bNbTimeClassification && saved.m_bKnnWriteLearnedDiag && saved.m_bKnnWriteResultsDiag &&
            saved.m_bKnnTimeTraining && saved.m_bKnnTimeClassification);

    CMainDialog reopened(services.Lend());
    QVERIFY(Get<QRadioButton>(reopened, "IDC_1071").isChecked());
    QVERIFY(Get<QRadioButton>(reopened, "IDC_1053").isChecked());
    CheckParserControls(reopened, false);
    QCOMPARE(Get<QLineEdit>(reopened, "IDC_1084").text(), u"stop rije\u010Di.txt"_qs);
    QCOMPARE(Get<QSlider>(reopened, "IDC_1064").value(), 7);
    QCOMPARE(Get<QSlider>(reopened, "IDC_1056").value(), 6);
    QCOMPARE(Get<QSlider>(reopened, "IDC_1057").value(), 2);
    QCOMPARE(Ticked(reopened), (QStringList{"IDC_1059", "IDC_1061", "IDC_1062", "IDC_1063", "IDC_1065", "IDC_1067",
                                            "IDC_1068", "IDC_1069"}));
  }

  void storedValuesOutsideTheSliderRanges_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shownK");
    QTest::newRow("k 20 shows 15") << 20 << 15;
    QTest::newRow("k 0 shows 1") << 0 << 1;
    QTest::newRow("k -3 shows 1") << -3 << 1;
  }
  // The same stored number goes into all three fields, and each slider clamps it to its own range.
  // Stored 20 shows k 15, length 10 and occurrences 7. Stored -3 shows 1, 2 and 1.
  void storedValuesOutsideTheSliderRanges() {
    QFETCH(int, stored);
    QFETCH(int, shownK);
    CTempWorkDir dir;
    CPostavke record;
    record.m_nK = static_cast<int16_t>(stored);
    record.m_nMinWordLength = stored;
    record.m_nMinOccurrences = stored;
    const auto bytes = SerializeSettings(record);
    WriteBytes(kSettingsFileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    QCOMPARE(Get<QSlider>(dialog, "IDC_1064").value(), shownK);
    QCOMPARE(Get<QSlider>(dialog, "IDC_1056").value(), std::clamp(stored, 2, 10));
    QCOMPARE(Get<QSlider>(dialog, "IDC_1057").value(), std::clamp(stored, 1, 7));
    // Saving writes back the shown value, not the stored one: 20 read in becomes k 15 in the file.
    Get<QPushButton>(dialog, "IDC_1000").click();
    CPostavke saved;
    LoadSettingsFile(kSettingsFileName, saved);
    QCOMPARE(static_cast<int>(saved.m_nK), shownK);
  }

  void damagedFileShowsThePastEndMessage() {
    CTempWorkDir dir;
    CPostavke record;
    record.m_nDataset = 0;
    const auto bytes = SerializeSettings(record);
    // Only the first half of the record is written (an 83-byte record would leave 41 bytes).
    // Reading it runs past the end.
    WriteBytes(kSettingsFileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size() / 2));
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    // Exactly one message, the past-end one, and the controls still show the defaults, with naive
    // Bayes selected.
    QCOMPARE(services.messages.m_messages, std::vector<std::string>{kPastEndMessage});
    QVERIFY(Get<QRadioButton>(dialog, "IDC_1071").isChecked());
  }

  void saveThatFailsShowsItsMessage_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<int>("messages");
    QTest::newRow("disk full") << "/dev/full" << 1;
    QTest::newRow("cannot create") << "directory" << 1;
  }
  void saveThatFailsShowsItsMessage() {
    QFETCH(QString, obstacle);
    QFETCH(int, messages);
    CTempWorkDir dir;
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    // A folder carrying the settings file's name makes creating the file fail.
    if (obstacle == "directory") {
      QVERIFY(QDir().mkdir(kSettingsFileName));
    } else {
      if (!QFile::exists(obstacle)) QSKIP("no /dev/full here");
      // A link named like the settings file points at /dev/full, so opening succeeds but writing
      // fails. Systems without /dev/full skip this row.
      QVERIFY(QFile::link(obstacle, kSettingsFileName));
    }
    Get<QPushButton>(dialog, "IDC_1000").click();
    // A failed save shows exactly one non-empty message and never the "saved" notice.
    QCOMPARE(static_cast<int>(services.messages.m_messages.size()), messages);
    if (messages > 0) QVERIFY(!services.messages.m_messages.front().empty());
    QVERIFY(services.notices.m_messages.empty());
  }

  // Each slider shows its value beside it, the arrow keys still jump from
  // end to end; the focus starts on "Pokreni odabrani klasifikator".
  void slidersShowTheirValuesAndFocusStartsOnRun() {
    CTempWorkDir dir;
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    // The run button has the focus right after construction, without the dialog being shown.
    QCOMPARE(dialog.focusWidget(), &Get<QPushButton>(dialog, "IDC_1012"));
    const struct {
      const char* slider;
      const char* value;
      int shown;
    } sliders[] = {{"IDC_1064", "valueK", 3}, {"IDC_1056", "valueWordLength", 4}, {"IDC_1057", "valueOccurrences", 3}};
    for (const auto& row : sliders) {
      QCOMPARE(Get<QLabel>(dialog, row.value).text(), QString::number(row.shown));
      QSlider& slider = Get<QSlider>(dialog, row.slider);
      // From each default, a single step reaches the slider's maximum, and the value label beside
      // it follows.
      slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
      QCOMPARE(slider.value(), slider.maximum());
      QCOMPARE(Get<QLabel>(dialog, row.value).text(), QString::number(slider.maximum()));
    }
  }

  void parserRuleButtonsSwitchOnlyTheirControls() {
    CTempWorkDir dir;
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    // This box, the edit text and the k slider must all survive switching the rule back and forth;
    // only the controls checked by CheckParserControls change.
    Get<QCheckBox>(dialog, "IDC_1063").click();
    Get<QLineEdit>(dialog, "IDC_1084").setText("moje.txt");
    Get<QRadioButton>(dialog, "IDC_1082").click();
    CheckParserControls(dialog, false);
    QCOMPARE(Get<QLineEdit>(dialog, "IDC_1084").text(), QStringLiteral("moje.txt"));
    QVERIFY(Get<QCheckBox>(dialog, "IDC_1063").isChecked());
    QVERIFY(Get<QSlider>(dialog, "IDC_1064").isEnabled());
    Get<QRadioButton>(dialog, "IDC_1083").click();
    CheckParserControls(dialog, true);
    QVERIFY(Get<QCheckBox>(dialog, "IDC_1063").isChecked());

    // A disabled edit is copied all the same.
    Get<QRadioButton>(dialog, "IDC_1082").click();
    // The disabled stop-word edit's text is still copied into the saved record, next to stop-word
    // use 0.
    Get<QPushButton>(dialog, "IDC_1000").click();
    CPostavke saved;
    LoadSettingsFile(kSettingsFileName, saved);
    QCOMPARE(saved.m_strStopWordsFile, std::string("moje.txt"));
    QCOMPARE(saved.m_bUseStopWords, 0);
  }

  void oneArrowKeyMovesASliderToTheEnd_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("k right") << "IDC_1064" << 1 << 15 << int(Qt::Key_Right) << 15;
    QTest::newRow("k left") << "IDC_1064" << 1 << 15 << int(Qt::Key_Left) << 1;
    QTest::newRow("length right") << "IDC_1056" << 2 << 10 << int(Qt::Key_Right) << 10;
    QTest::newRow("length left") << "IDC_1056" << 2 << 10 << int(Qt::Key_Left) << 2;
    QTest::newRow("occurrences right") << "IDC_1057" << 1 << 7 << int(Qt::Key_Right) << 7;
    QTest::newRow("occurrences left") << "IDC_1057" << 1 << 7 << int(Qt::Key_Left) << 1;
  }
  void oneArrowKeyMovesASliderToTheEnd() {
    QFETCH(QString, slider);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, key);
    QFETCH(int, expected);
    CTempWorkDir dir;
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    // The length slider is disabled under the default stop-word rule, so the other rule is chosen
    // first to let it take the key.
    Get<QRadioButton>(dialog, "IDC_1082").click();  // enables the length slider
    QSlider& control = Get<QSlider>(dialog, slider.toLatin1().constData());
    QCOMPARE(control.minimum(), minimum);
    QCOMPARE(control.maximum(), maximum);
    QCOMPARE(control.tickPosition(), QSlider::TicksAbove);
    QCOMPARE(control.tickInterval(), 1);
    QCOMPARE(control.orientation(), Qt::Horizontal);
    // From 3, one Right press must reach the maximum and one Left press the minimum: 1/15, 2/10 or
    // 1/7 depending on the slider.
    control.setValue(3);
    QTest::keyClick(&control, static_cast<Qt::Key>(key));
    QCOMPARE(control.value(), expected);
  }

  void runOpensTheChosenMenuWithTheControlsCopied_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("algorithm");
    QTest::newRow("naive Bayes") << "IDC_1071" << 0;
    QTest::newRow("k-NN") << "IDC_1052" << 1;
  }
  void runOpensTheChosenMenuWithTheControlsCopied() {
    QFETCH(QString, radio);
    QFETCH(int, algorithm);
    CTempWorkDir dir;
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    int opened = -1;
    int16_t k = 0;
    // A recording runner replaces the menu, so nothing opens. The settings it receives already
    // carry the slider's k of 9, copied from the controls at run time.
    dialog.SetMenuRunner([&](int chosen, const CPostavke& settings, const CUiServices&) {
      opened = chosen;
      k = settings.m_nK;
    });
    int asked = 0;
    dialog.SetCloseQuestion([&] {
      ++asked;
      return CMainDialog::ECloseAnswer::Discard;
    });
    Get<QRadioButton>(dialog, radio.toLatin1().constData()).click();
    Get<QSlider>(dialog, "IDC_1064").setValue(9);
    Get<QPushButton>(dialog, "IDC_1012").click();
    QCOMPARE(opened, algorithm);
    QCOMPARE(k, int16_t{9});
    QCOMPARE(dialog.Settings().m_nK, int16_t{9});
    Get<QPushButton>(dialog, "IDOK").click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Running does not save. The close therefore finds unsaved changes and asks once, and Discard
    // still ends with Accepted and no file.
    QCOMPARE(asked, 1);  // the changed settings were not saved
    QVERIFY(!QFile::exists(kSettingsFileName));  // neither run nor close saves
  }

  // The real runner: the menu dialog runs modally and goes when closed.
  void runShowsTheMenuDialogModally() {
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CMainDialog dialog(services.Lend());
    Get<QRadioButton>(dialog, "IDC_1052").click();
    QString seen;
    // The zero-time timer fires inside the modal loop that the click starts. It records the modal
    // window's class and title, then closes it with Escape. If no modal window exists, seen stays
    // empty and the comparison at 671 fails.
    QTimer::singleShot(0, &dialog, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      seen = QString::fromLatin1(modal->metaObject()->className()) + ' ' + modal->windowTitle();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Get<QPushButton>(dialog, "IDC_1012").click();
    QCOMPARE(seen, QStringLiteral("CKnnMenuDialog k - nn algoritam - glavni izbornik"));
    QVERIFY(QApplication::topLevelWidgets().count() > 0);
    // After the click returns, none of the top-level widgets is still a k-NN menu dialog, so the
    // closed menu window is gone.
    for (QWidget* window : QApplication::topLevelWidgets()) QVERIFY(qobject_cast<CKnnMenuDialog*>(window) == nullptr);
  }

  void messageBoxHasAWarningIconAndOneOkButton() {
    CMessageBoxSink sink;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The box is modal, so its contents are read and it is accepted from inside its own loop.
    // Without the timer, ShowMessage would not return.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->standardButtons();
      box->accept();
    });
    // The single byte 0xF0 in the message is shown as đ in the box's Unicode text.
    sink.ShowMessage("Datoteka ReutersTest.txt nije na\xF0" "ena!");
    QCOMPARE(text, u"Datoteka ReutersTest.txt nije na\u0111ena!"_qs);
    QCOMPARE(title, QStringLiteral("Sortilo"));
    QCOMPARE(icon, QMessageBox::Warning);
    // Only the OK button is offered; any other standard button makes the comparison fail.
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }
};

QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
