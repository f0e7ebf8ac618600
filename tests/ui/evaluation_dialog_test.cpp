// The evaluation window reached from the algorithm menus: the figures of a
// tiny classification, the averages that stay last whatever the sort, the
// confusion matrix and the CSV exports.

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "evaluation/report_files.h"
#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "settings/sound_options.h"
#include "ui/classify_text_dialog.h"
#include "ui/evaluation_dialog.h"
#include "ui/sound_options_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/qt_text.h"
#include "ui/rotated_header_view.h"
#include "ui_test_support.h"

namespace {

// The table as shown, one "name support TP FP FN P R F1" line per row.
QStringList Rows(const QTableView& table) {
  QStringList rows;
  const QAbstractItemModel& model = *table.model();
  for (int row = 0; row < model.rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column) cells << model.index(row, column).data().toString();
    rows << cells.join(QLatin1Char(' '));
  }
  return rows;
}

// Classifies the tiny corpus through the menu and returns what "Evaluacija" showed.
std::optional<CEvaluation> EvaluateTinyCorpus(bool knn, CQuietServices& services) {
  CPostavke settings;
  auto menu = OpenMenu(knn, settings, services.Lend());
  if (Button(*menu, "evaluationButton").isEnabled()) return std::nullopt;
  Button(*menu, "IDC_1072").click();
  if (Button(*menu, "evaluationButton").isEnabled()) return std::nullopt;
  Button(*menu, "IDC_1074").click();
  if (!Button(*menu, "evaluationButton").isEnabled()) return std::nullopt;
  Button(*menu, "evaluationButton").click();
  return services.viewer.m_evaluation;
}

}  // namespace

class EvaluationDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void figuresOfTheTinyCorpus_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("largest");
    // Test documents: 11 K1 (heart words), 12 K2 (kidney words), 13 K2 (no known word).
    // naive Bayes decides 13 by the prior: K1 (three of the four training
    // documents). K1: TP 11, FP 13; K2: TP 12, FN 13. Macro precision
    // (0.5 + 1) / 2, recall (1 + 0.5) / 2.
    QTest::newRow("naive Bayes") << false
                                 << QStringList{"K1 1 1 1 0 0.5000 1.0000 0.6667", "K2 2 1 0 1 1.0000 0.5000 0.6667",
                                                "Mikro prosjek 3 2 1 1 0.6667 0.6667 0.6667",
                                                "Makro prosjek 3 2 1 1 0.7500 0.7500 0.6667"}
                                 << QStringList{"K2 → K1: 1"};
    // k-NN decides K1 for all three: K1 TP 1, FP 2; K2 FN 2. Macro F1 (0.5 + 0) / 2.
    QTest::newRow("k-NN") << true
                          << QStringList{"K1 1 1 2 0 0.3333 1.0000 0.5000", "K2 2 0 0 2 0.0000 0.0000 0.0000",
                                         "Mikro prosjek 3 1 2 2 0.3333 0.3333 0.3333",
                                         "Makro prosjek 3 1 2 2 0.1667 0.5000 0.2500"}
                          << QStringList{"K2 → K1: 2"};
  }
  void figuresOfTheTinyCorpus() {
    QFETCH(bool, knn);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, largest);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    const auto evaluation = EvaluateTinyCorpus(knn, services);
    QVERIFY(evaluation.has_value());
    CEvaluationDialog dialog(*evaluation);
    QCOMPARE(Rows(dialog.Table()), rows);
    QStringList listed;
    for (int i = 0; i < dialog.LargestConfusions().count(); ++i) listed << dialog.LargestConfusions().item(i)->text();
    QCOMPARE(listed, largest);
    // The heat map's cell of that confusion: true K2 (row 1), decided K1 (column 0).
    QCOMPARE(dialog.Matrix().model()->index(1, 0).data(Qt::ToolTipRole).toString(), largest.first());
  }

  // The evaluation and the results window of the original variant count
  // ties their own ways; the summary gives the figure the results window
  // shows as undecided, and they agree (k-NN with an even k on the demo
  // Reuters corpus has ties).
  void summaryGivesTheResultsWindowsUndecided() {
    CTempWorkDir dir;
    for (const char* file : {"ReutersTraining.txt", "ReutersTest.txt", "english.stop.txt"})
      QVERIFY(QFile::copy(QStringLiteral(SORTILO_DEMO_DIR "/") + QLatin1String(file), QLatin1String(file)));
    CQuietServices services;
    CPostavke settings;
    settings.m_nDataset = 0;
    settings.m_nK = 2;
    auto menu = OpenMenu(true, settings, services.Lend());
    Button(*menu, "IDC_1072").click();
    Button(*menu, "IDC_1074").click();
    QVERIFY(menu->Results() != nullptr);
    const int32_t undecided = menu->Results()->m_nUndecided;
    QVERIFY(undecided > 0);
    const auto evaluation = menu->Evaluate();
    QVERIFY(evaluation.has_value());
    QCOMPARE(evaluation->MultiplyDecidedOfOne(), undecided);
    CEvaluationDialog dialog(*evaluation);
    const QString summary = dialog.findChild<QLabel*>(QStringLiteral("summary"))->text();
    QVERIFY2(summary.contains(QStringLiteral("od toga %1 s jednom pravom kategorijom, koje analiza rezultata izvorne "
                                             "inačice broji kao neodlučene").arg(undecided)),
             qPrintable(summary));
  }

  // Ninety categories with names of 32 characters: the column names stand
  // turned and whole above narrow columns, the row names whole beside the
  // rows, the cells keep their heat map and tool tips, and the window still
  // fits a 1366×768 screen.
  void confusionHeadersShowWholeNames() {
    std::vector<std::string> names;
    SPredictionSet set;
    set.algorithm = "test";
    set.dataset = "test";
    for (int i = 0; i < 90; ++i) {
      std::string name = "kategorija-dugog-imena-" + std::to_string(i);
      name.insert(name.size() - std::to_string(i).size(), 32 - name.size(), 'x');
      names.push_back(name);
    }
    QCOMPARE(names.back().size(), size_t{32});
    for (int i = 0; i < 90; ++i) {
      const std::string& decided = names[static_cast<size_t>(i % 3 == 0 ? (i + 1) % 90 : i)];
      set.documents.push_back({i + 1, {names[static_cast<size_t>(i)]}, {decided}, {}});
    }
    CEvaluationDialog dialog(CEvaluation::Evaluate(set, names));
    QTableView& matrix = dialog.Matrix();
    auto* columns = qobject_cast<CRotatedHeaderView*>(matrix.horizontalHeader());
    QVERIFY(columns != nullptr);
    dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    int longest = 0;
    for (const auto& name : names) longest = std::max(longest, matrix.fontMetrics().horizontalAdvance(QString::fromStdString(name)));
    QVERIFY2(columns->height() >= longest, qPrintable(QStringLiteral("%1 < %2").arg(columns->height()).arg(longest)));
    QVERIFY(columns->sectionSize(0) < longest / 3);  // the columns stay narrow
    QVERIFY2(matrix.verticalHeader()->width() >= longest,
             qPrintable(QStringLiteral("%1 < %2").arg(matrix.verticalHeader()->width()).arg(longest)));
    QVERIFY(!columns->grab().isNull());
    const QString first = QString::fromStdString(names[0]);
    QCOMPARE(matrix.model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), first);
    // Document 1 (true name 0) was decided as name 1: a red cell with its tip.
    const QModelIndex confusion = matrix.model()->index(0, 1);
    QCOMPARE(confusion.data(Qt::ToolTipRole).toString(),
             first + QStringLiteral(" → ") + QString::fromStdString(names[1]) + QStringLiteral(": 1"));
    QVERIFY(confusion.data(Qt::BackgroundRole).value<QBrush>().color().red() == 255);
    QVERIFY(matrix.horizontalScrollBar()->maximum() > 0);  // 92 columns scroll
    const QSize least = dialog.minimumSizeHint();
    QVERIFY2(least.width() + 16 <= 1366 && least.height() + 48 <= 768,
             qPrintable(QStringLiteral("%1×%2").arg(least.width()).arg(least.height())));
  }

  void averagesStayLastWhateverTheSort() {
    CTempWorkDir dir;
    WriteLargeCorpus(60);
    WriteBytes("english.stop.txt", "the\n");
    CQuietServices services;
    const auto evaluation = EvaluateTinyCorpus(false, services);
    QVERIFY(evaluation.has_value());
    CEvaluationDialog dialog(*evaluation);
    QTableView& table = dialog.Table();
    const QAbstractItemModel& model = *table.model();
    const int rows = model.rowCount();
    QVERIFY(rows >= 4);
    for (int column = 0; column < CEvaluationTableModel::kColumns; ++column) {
      for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        table.sortByColumn(column, order);
        QCOMPARE(model.index(rows - 2, 0).data().toString(), QStringLiteral("Mikro prosjek"));
        QCOMPARE(model.index(rows - 1, 0).data().toString(), QStringLiteral("Makro prosjek"));
        for (int row = 1; row < rows - 2; ++row) {
          const QVariant a = model.index(row - 1, column).data(Qt::UserRole);
          const QVariant b = model.index(row, column).data(Qt::UserRole);
          const bool inOrder = column == 0 ? (order == Qt::AscendingOrder ? a.toString() <= b.toString()
                                                                           : a.toString() >= b.toString())
                                           : (order == Qt::AscendingOrder ? a.toDouble() <= b.toDouble()
                                                                           : a.toDouble() >= b.toDouble());
          QVERIFY2(inOrder, qPrintable(QStringLiteral("column %1, row %2").arg(column).arg(row)));
        }
      }
    }
  }

  void exportsWriteTheLibraryCsv() {
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    const auto evaluation = EvaluateTinyCorpus(true, services);
    QVERIFY(evaluation.has_value());
    CEvaluationDialog dialog(*evaluation);
    QVERIFY(dialog.ExportTable(QStringLiteral("tablica.csv")));
    QVERIFY(dialog.ExportMatrix(QStringLiteral("matrica.csv")));
    const auto read = [](const QString& path) {
      QFile file(path);
      return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(unreadable)");
    };
    QCOMPARE(read(QStringLiteral("tablica.csv")), EvaluationCsv(*evaluation));
    QCOMPARE(read(QStringLiteral("matrica.csv")), ConfusionMatrixCsv(evaluation->Confusion()));
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList{});
  }

  // The variant dialog reached from the menu: the sound variant chosen there
  // trains and classifies through the same worker, ends in an evaluation,
  // saves its options beside "postavke.data" and writes no faithful file.
  void soundRunThroughTheMenuYieldsAnEvaluation_data() {
    QTest::addColumn<bool>("knn");
    QTest::newRow("naive Bayes") << false;
    QTest::newRow("k-NN") << true;
  }
  void soundRunThroughTheMenuYieldsAnEvaluation() {
    QFETCH(bool, knn);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    settings.m_bNbWriteLearnedDiag = settings.m_bNbShowLearned = settings.m_bNbWriteResultsDiag = settings.m_bNbShowResults = true;
    settings.m_bKnnWriteLearnedDiag = settings.m_bKnnShowLearned = settings.m_bKnnWriteResultsDiag = settings.m_bKnnShowResults = true;
    auto menu = OpenMenu(knn, settings, services.Lend());
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CSoundOptionsDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->findChild<QRadioButton*>(QStringLiteral("sound"))->setChecked(true);
      dialog->findChild<QSpinBox*>(QStringLiteral("folds"))->setValue(2);
      if (knn) dialog->findChild<QDoubleSpinBox*>(QStringLiteral("centroid"))->setValue(0.5);
      if (knn) dialog->findChild<QComboBox*>(QStringLiteral("weights"))->setCurrentIndex(2);  // idf times chi-square
      if (knn) {
        // Per category: two steps down the choice, as a user's keys take it.
        auto* scale = dialog->findChild<QComboBox*>(QStringLiteral("centroidScale"));
        scale->setFocus();
        QTest::keyClick(scale, Qt::Key_Down);
        QTest::keyClick(scale, Qt::Key_Down);
      }
      if (!knn) dialog->findChild<QComboBox*>(QStringLiteral("scores"))->setCurrentIndex(2);  // standardised
      answered = true;
      dialog->accept();
    });
    Button(*menu, "variantButton").click();
    QVERIFY(answered);
    QVERIFY(menu->SoundVariant());
    QVERIFY(QFile::exists(QString::fromLatin1(kSoundOptionsFileName)));
    QCOMPARE(LoadSoundOptions(kSoundOptionsFileName).folds, 2);
    QCOMPARE(LoadSoundOptions(kSoundOptionsFileName).knnCentroid, knn ? 50 : SSoundOptions::kAutoCentroid);
    QCOMPARE(LoadSoundOptions(kSoundOptionsFileName).knnChiWeights,
             knn ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Auto);
    QCOMPARE(LoadSoundOptions(kSoundOptionsFileName).bayesStandardise,
             knn ? SSoundOptions::Toggle::Auto : SSoundOptions::Toggle::On);
    QCOMPARE(LoadSoundOptions(kSoundOptionsFileName).knnCentroidScale,
             knn ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Auto);

    Button(*menu, "IDC_1072").click();
    QVERIFY(Button(*menu, "IDC_1074").isEnabled());
    Button(*menu, "IDC_1074").click();
    QVERIFY(services.viewer.m_evaluation.has_value());
    QCOMPARE(services.viewer.m_evaluation->Documents(), 3);
    // The evaluation names the variant in the interface's language, with
    // the settings it chose and its decision.
    const QString algorithm = ToQt(services.viewer.m_evaluation->Algorithm());
    QVERIFY2(algorithm.startsWith(knn ? QStringLiteral("k-NN (poboljšana inačica, kosinusna sličnost, k ")
                                      : QStringLiteral("naivni Bayes (poboljšana inačica, ")),
             qPrintable(algorithm));
    QVERIFY2(algorithm.endsWith(QStringLiteral(" kategorija)")), qPrintable(algorithm));
    QVERIFY(Button(*menu, "evaluationButton").isEnabled());
    QVERIFY(services.messages.m_messages.empty());
    for (const char* faithful : {"postavke.data", CClassificationResults::kResultsFile, CBayesModel::kDiagnosticsFile,
                                 CKnnModel::kDiagnosticsFile})
      QVERIFY2(!QFile::exists(QString::fromLatin1(faithful)), faithful);
    // The improved training's window of what it learned, then the
    // evaluation: no faithful window.
    QStringList kinds;
    for (const auto& event : services.viewer.m_events) kinds << event.kind;
    QCOMPARE(kinds, (QStringList{QStringLiteral("window"), QStringLiteral("evaluation")}));
  }

  // "Tekst..." after training: a document whose category is obvious.
  void classifyTextShowsTheDecisionAndTheScores_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("category");
    QTest::newRow("naive Bayes") << false << QStringLiteral("liver kidney renal liver kidney") << QStringLiteral("K2");
    // The default k takes in every training vector, and K1 holds most of them.
    QTest::newRow("k-NN") << true << QStringLiteral("heart cardiac valve heart") << QStringLiteral("K1");
  }
  void classifyTextShowsTheDecisionAndTheScores() {
    QFETCH(bool, knn);
    QFETCH(QString, text);
    QFETCH(QString, category);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    auto menu = OpenMenu(knn, settings, services.Lend());
    QVERIFY(!Button(*menu, "classifyTextButton").isEnabled());
    Button(*menu, "IDC_1072").click();
    QVERIFY(Button(*menu, "classifyTextButton").isEnabled());
    QString decision;
    QStringList ranked;
    bool opened = true;
    services.viewer.m_classifyText = [&](CClassifyTextDialog& dialog) {
      dialog.Text().setPlainText(text);
      dialog.Classify();
      decision = dialog.Decision();
      ranked = dialog.Ranked();
      opened = dialog.OpenFile(QStringLiteral("."));  // a folder is no text file
    };
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    Button(*menu, "classifyTextButton").click();
    QCOMPARE(decision, QStringLiteral("Odluka: ") + category);
    QVERIFY(!ranked.isEmpty());
    QVERIFY2(ranked.first().startsWith(category + QLatin1Char(' ')), qPrintable(ranked.join(QLatin1Char('|'))));
    QVERIFY(!opened);
  }

  // A decision that owes nothing to the text says why: no word passed the
  // rules (an empty text, stop words only), or none of them was learned.
  // The faithful naive Bayes window says what its product is.
  void classifyTextSaysWhenNoWordCounts_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    for (const bool knn : {false, true}) {
      const char* name = knn ? "k-NN" : "naive Bayes";
      QTest::addRow("%s, empty", name) << knn << QString() << QStringLiteral("nije prošla pravila");
      QTest::addRow("%s, stop words", name) << knn << QStringLiteral("the of\nand") << QStringLiteral("nije prošla pravila");
      QTest::addRow("%s, unknown", name) << knn << QStringLiteral("zebra quasar") << QStringLiteral("Nijedna od 2 riječi");
      QTest::addRow("%s, known", name) << knn << QStringLiteral("heart zebra") << QString();
    }
  }
  void classifyTextSaysWhenNoWordCounts() {
    QFETCH(bool, knn);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    CTempWorkDir dir;
    WriteTinyCorpus();
    CQuietServices services;
    CPostavke settings;
    auto menu = OpenMenu(knn, settings, services.Lend());
    Button(*menu, "IDC_1072").click();
    QString decision;
    QString meaning;
    services.viewer.m_classifyText = [&](CClassifyTextDialog& dialog) {
      dialog.Text().setPlainText(text);
      dialog.Classify();
      decision = dialog.Decision();
      if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("meaning"))) meaning = label->text();
    };
    Button(*menu, "classifyTextButton").click();
    QVERIFY2(decision.startsWith(QStringLiteral("Odluka: ")), qPrintable(decision));
    if (hint.isEmpty())
      QVERIFY2(!decision.contains(QStringLiteral("ne ovisi o tekstu")), qPrintable(decision));
    else
      QVERIFY2(decision.contains(hint) && decision.contains(QStringLiteral("ne ovisi o tekstu")), qPrintable(decision));
    QVERIFY2(meaning.startsWith(knn ? QStringLiteral("Glasova: ") : QStringLiteral("Umnožak vjerojatnosti: ")),
             qPrintable(meaning));
  }

  // With the sound variant chosen, "Tekst..." waits for its training and
  // then scores with the sound classifier, saying so: on the demo Reuters
  // corpus an obvious grain document gets grain first, decided by the
  // learned thresholds or as the single best.
  void classifyTextScoresWithTheSoundVariant_data() {
    QTest::addColumn<bool>("knn");
    QTest::addColumn<bool>("single");
    QTest::newRow("naive Bayes, thresholds") << false << false;
    QTest::newRow("k-NN, thresholds") << true << false;
    QTest::newRow("k-NN, single best") << true << true;
  }
  void classifyTextScoresWithTheSoundVariant() {
    QFETCH(bool, knn);
    QFETCH(bool, single);
    CTempWorkDir dir;
    for (const char* file : {"ReutersTraining.txt", "ReutersTest.txt", "english.stop.txt"})
      QVERIFY(QFile::copy(QStringLiteral(SORTILO_DEMO_DIR "/") + QLatin1String(file), QLatin1String(file)));
    CQuietServices services;
    CPostavke settings;
    settings.m_nDataset = 0;
    auto menu = OpenMenu(knn, settings, services.Lend());
    Button(*menu, "IDC_1072").click();  // the faithful model
    QVERIFY(Button(*menu, "classifyTextButton").isEnabled());
    SSoundOptions options;
    options.folds = 3;
    if (single) options.decision = SSoundOptions::Decision::Single;
    menu->SetVariant(true, options);
    QVERIFY(!Button(*menu, "classifyTextButton").isEnabled());  // no sound model yet
    Button(*menu, "IDC_1072").click();
    QVERIFY(Button(*menu, "classifyTextButton").isEnabled());

    QString decision, variant;
    QStringList ranked;
    services.viewer.m_classifyText = [&](CClassifyTextDialog& dialog) {
      dialog.Text().setPlainText(QStringLiteral("Wheat barley harvest.\nFarmers export wheat, silos and tonnes of barley."));
      dialog.Classify();
      decision = dialog.Decision();
      ranked = dialog.Ranked();
      variant = dialog.Variant();
    };
    Button(*menu, "classifyTextButton").click();
    QVERIFY2(ranked.size() >= 2 && ranked.first().startsWith(QStringLiteral("grain ")),
             qPrintable(ranked.join(QLatin1Char('|'))));
    QVERIFY2(variant.contains(QStringLiteral("(poboljšana inačica)")), qPrintable(variant));
    QVERIFY2(variant.contains(single ? QStringLiteral("najboljom ocjenom") : QStringLiteral("naučenom pragu")),
             qPrintable(variant));
    if (single)
      QCOMPARE(decision, QStringLiteral("Odluka: grain"));
    else
      QVERIFY2(decision == QStringLiteral("Odluka: grain") || decision.startsWith(QStringLiteral("Odluka: grain;")),
               qPrintable(decision));
    // Sound scores: shares of the votes for k-NN, log odds for naive Bayes,
    // not the faithful product of probabilities.
    const double best = ranked.first().section(QLatin1Char(' '), 1).toDouble();
    if (knn) QVERIFY(best > 0.0 && best <= 1.0);
    QVERIFY(services.messages.m_messages.empty());

    // Back to the faithful variant: its model scores again, without the line.
    menu->SetVariant(false, options);
    Button(*menu, "classifyTextButton").click();
    QVERIFY(variant.isEmpty());
  }
};

QTEST_MAIN(EvaluationDialogTest)
#include "evaluation_dialog_test.moc"
