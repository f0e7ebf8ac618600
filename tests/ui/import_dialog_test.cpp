// The import dialog: a CSV file through the importer on the worker, the
// report of what was done, and bad options that write nothing.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "ui/import_dialog.h"
#include "ui_test_support.h"

namespace {

// Two documents of each category in each file by the split column, one row
// with no text and one with a field missing.
constexpr const char* kCsv =
    "text,label,split\n"
    "heart valve cardiac,K1,train\n"
    "liver renal kidney,K2,train\n"
    "heart artery,K1,test\n"
    "kidney liver,K2,test\n"
    "\"  \",K1,train\n"
    "lung breath,K3\n";

QPushButton& ButtonNamed(QWidget& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text() == text) return *button;
  qFatal("no button %s", qPrintable(text));
}

QLineEdit& EditWithPlaceholder(QWidget& dialog, const QString& placeholder) {
  for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
    if (edit->placeholderText().startsWith(placeholder)) return *edit;
  qFatal("no edit %s", qPrintable(placeholder));
}

}  // namespace

class ImportDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void csvImportWritesBothFilesAndSaysWhatItDid() {
    CTempWorkDir dir;
    WriteBytes(QStringLiteral("mali.csv"), kCsv);
    QDir().mkdir(QStringLiteral("izlaz"));
    CQuietServices services;
    CImportDialog dialog(services.Lend());
    dialog.AddSources({QStringLiteral("mali.csv")});
    dialog.SetOutputFolder(QStringLiteral("izlaz"));
    dialog.NameEdit().setText(QStringLiteral("Mali"));
    // The format box: CSV is the second entry.
    dialog.findChild<QComboBox*>()->setCurrentIndex(1);
    EditWithPlaceholder(dialog, QStringLiteral("prema udjelu")).setText(QStringLiteral("split"));
    QVERIFY(dialog.RunImport());
    QCOMPARE(services.messages.m_messages, std::vector<std::string>());
    QVERIFY(services.progress.m_opened > 0);  // the worker's progress window

    const QString training = dir.Path() + QStringLiteral("/izlaz/MaliTraining.txt");
    const QString test = dir.Path() + QStringLiteral("/izlaz/MaliTest.txt");
    const std::string trainingText = ReadBytes(training);
    QVERIFY(trainingText.find("heart valve cardiac") != std::string::npos);
    QVERIFY(trainingText.find("heart artery") == std::string::npos);
    QVERIFY(ReadBytes(test).find("heart artery") != std::string::npos);

    const QString report = dialog.Report();
    QVERIFY2(report.contains(QDir::toNativeSeparators(training) + QStringLiteral(": 2 dokumenata, 2 kategorija")),
             qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Presko\u010Deno: 2")), qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("Zamijenjenih znakova (\"?\"): 0")));

    // The pair can be taken as the own corpus.
    QVERIFY(dialog.Imported().has_value());
    QCOMPARE(dialog.Imported()->trainingFile, training);
    QCOMPARE(dialog.Imported()->testFile, test);
    QPushButton& use = ButtonNamed(dialog, QStringLiteral("Koristi kao vlastiti korpus"));
    QVERIFY(use.isEnabled());
    use.click();
    QVERIFY(dialog.UseAsOwnCorpus());
  }

  // A leave-out list that is not numbers and a missing source: a message,
  // nothing written, nothing to take as the own corpus.
  void badOptionsWriteNothing_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("leaveOut");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("leave-out not a number") << "mali.csv" << "3, x7" << "x7";
    QTest::newRow("missing source") << "nema.csv" << "" << "nema.csv";
  }
  void badOptionsWriteNothing() {
    QFETCH(QString, source);
    QFETCH(QString, leaveOut);
    QFETCH(QString, messagePart);
    CTempWorkDir dir;
    WriteBytes(QStringLiteral("mali.csv"), kCsv);
    CQuietServices services;
    CImportDialog dialog(services.Lend());
    dialog.findChild<QComboBox*>()->setCurrentIndex(1);
    dialog.AddSources({source});
    dialog.SetOutputFolder(dir.Path());
    EditWithPlaceholder(dialog, QStringLiteral("npr.")).setText(leaveOut);
    QVERIFY(!dialog.RunImport());
    QCOMPARE(services.messages.m_messages.size(), size_t{1});
    QVERIFY2(QString::fromLatin1(services.messages.m_messages[0]).contains(messagePart),
             services.messages.m_messages[0].c_str());
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files), QStringList{QStringLiteral("mali.csv")});
    QVERIFY(!dialog.Imported().has_value());
    QVERIFY(!ButtonNamed(dialog, QStringLiteral("Koristi kao vlastiti korpus")).isEnabled());
  }
};

QTEST_MAIN(ImportDialogTest)
#include "import_dialog_test.moc"
