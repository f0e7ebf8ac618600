// The analysis dialogs: their figures (max-pick with ties, zeros, durations,
// percentages, NaN) and what their charts are given, on hand-made models and
// result sets.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>
#include <QLabel>
#include <QScrollArea>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QHelpEvent>
#include <QPieSeries>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>
#include <cmath>
#include <limits>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "ui/analysis_dialogs.h"
#include "ui/analysis_figures.h"
#include "ui/chart_parts.h"
#include "ui/dialog_units.h"
#include "ui/ms_chart.h"
#include "ui_test_support.h"

namespace {

// Searches all descendants by object name and aborts the run when the label is missing, so a
// renamed control shows up as a fatal error naming it rather than as a wrong comparison.
QString Text(QWidget& dialog, const char* name) {
  auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
  if (label == nullptr) qFatal("no static %s", name);
  // Lists carry zero-width spaces after their commas, where they may wrap.
  return QString(label->text()).remove(QChar(0x200B));
}

std::vector<double> Values(const CMSChart& chart) { return chart.SeriesValues(); }

// Copied into a QStringList so it compares against the QStringList literals below.
QStringList Labels(const CMSChart& chart) {
  QStringList labels;
  for (const QString& label : chart.SeriesLabels()) labels << label;
  return labels;
}

// Appends straight into the model's list. The model's total and its dictionary size are left
// alone, so a test sets them itself.
void AddCategory(CBayesModel& model, const char* name, int32_t documents, float prior, int32_t words) {
  CCategoryRecord record(name, documents);
  record.m_fPrior = prior;
  record.m_nDistinctWords = words;
  model.m_Categories.m_lstCategories.push_back(record);
}

// The terms are named w0, w1, ..., each with count 1. The charts and the largest-vector pick count
// these terms, so `segments` is the vector's size: Vector("earn", 5) draws a bar of 5.
std::unique_ptr<CDocumentVector> Vector(const char* category, int segments) {
  auto vector = std::make_unique<CDocumentVector>();
  vector->m_strCategory = category;
  for (int i = 0; i < segments; ++i) vector->m_lstTerms.emplace_back("w" + std::to_string(i), 1);
  return vector;
}

// Appended in call order, which is the order the results chart and the max picks list them in.
void AddTally(CClassificationResults& results, const char* name, int32_t correct, int32_t incorrect) {
  auto tally = std::make_unique<CCategoryTally>(name);
  tally->m_nCorrect = correct;
  tally->m_nIncorrect = incorrect;
  results.m_lstCategoryTallies.push_back(std::move(tally));
}


// Where the view writes line `index` of a pie's legend, in its viewport.
QRect LegendRect(CMSChart& chart, int index) {
  // Assumes the chart's only QChartView is a CChartView. `index` must be below the number of
  // legend lines (10 in the ninety-category test).
  auto* view = static_cast<CChartView*>(chart.findChild<QChartView*>());
  return view->LegendRects()[static_cast<size_t>(index)].toRect();
}
QPoint LegendPoint(CMSChart& chart, int index) { return LegendRect(chart, index).center(); }

}  // namespace

class AnalysisDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows pin down how ties and zeros join. The pick starts at 0 with no names, and a value
  // equal to the maximum appends with a comma even to an empty list. So "all zero" keeps a leading
  // comma, while a higher value replaces the list and drops it ("zero first, then higher" gives "C
  // (3)").
  void maxPickJoinsTiesAndKeepsLeadingZeros_data() {
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one maximum") << QList<int>{1, 4, 2} << "B (4)";
    QTest::newRow("tie, in list order") << QList<int>{4, 1, 4} << "A,C (4)";
    QTest::newRow("zero first, then higher") << QList<int>{0, 2, 3} << "C (3)";
    QTest::newRow("zero first, then tie") << QList<int>{0, 3, 3} << "B,C (3)";
    QTest::newRow("all zero") << QList<int>{0, 0, 0} << ",A,B,C (0)";
    // No Add calls: Text writes an empty name list and 0.
    QTest::newRow("nothing") << QList<int>{} << " (0)";
  }
  void maxPickJoinsTiesAndKeepsLeadingZeros() {
    QFETCH(QList<int>, values);
    QFETCH(QString, expected);
    CMaxPick pick;
    const char* const names[] = {"A", "B", "C"};
    // `names` has three entries, so a row may hold at most three values.
    for (qsizetype i = 0; i < values.size(); ++i) pick.Add(values[i], names[i]);
    QCOMPARE(QString::fromStdString(pick.Text(" (%d)")), expected);
  }

  void durationShowsOnlyAboveZero_data() {
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("not timed") << 0 << 0 << 0 << "";
    QTest::newRow("one second") << 0 << 0 << 1 << "0 h, 0 m, 1 s";
    QTest::newRow("hours only") << 2 << 0 << 0 << "2 h, 0 m, 0 s";
    // Negative seconds count as not timed, like all zeros.
    QTest::newRow("negative") << 0 << 0 << -4 << "";
  }
  void durationShowsOnlyAboveZero() {
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(DurationText(hours, minutes, seconds)), expected);
  }

  void bayesLearnedDialogShowsTheModel() {
    CBayesModel model;
    // The three categories give ties on purpose: documents and priors tie between A and B, and
    // distinct words between B and C.
    model.m_strDataset = "Medline bez K31";
    AddCategory(model, "A", 3, 0.375f, 0);
    AddCategory(model, "B", 3, 0.375f, 5);
    AddCategory(model, "C", 2, 0.25f, 5);
    model.m_Categories.m_nTotal = 8;
    model.m_Dictionary.m_nWords = 42;
    CBayesLearnedDialog dialog(model);
    QCOMPARE(dialog.windowTitle(), u"Analiza nau\u010Denih podataka"_qs);
    QCOMPARE(Text(dialog, "IDC_1022"), QStringLiteral("Naivni Bayesov klasifikator"));
    QCOMPARE(Text(dialog, "IDC_1023"), QStringLiteral("Medline bez K31"));
    QCOMPARE(Text(dialog, "IDC_1024"), QStringLiteral("8"));
    QCOMPARE(Text(dialog, "IDC_1025"), QStringLiteral("3"));
    QCOMPARE(Text(dialog, "IDC_1026"), QStringLiteral("42"));
    QCOMPARE(Text(dialog, "IDC_1027"), QStringLiteral("A,B (3)"));
    QCOMPARE(Text(dialog, "IDC_1028"), QStringLiteral("A,B (0.375000)"));
    QCOMPARE(Text(dialog, "IDC_1029"), QStringLiteral("B,C (5)"));  // A's zero dropped at B
    // m_nSeconds is left at its default, so both the duration caption and its value stay empty.
    QCOMPARE(Text(dialog, "IDC_1080"), QString());
    QCOMPARE(Text(dialog, "IDC_1081"), QString());

    const QStringList names{"A", "B", "C"};
    // All five charts carry the category names in model order.
    for (int id : {1017, 1018, 1019, 1020, 1021}) QCOMPARE(Labels(dialog.Chart(id)), names);
    QCOMPARE(Values(dialog.Chart(1017)), (std::vector<double>{3, 3, 2}));
    QCOMPARE(Values(dialog.Chart(1018)), (std::vector<double>{3, 3, 2}));
    // 0.375 and 0.25 are exact in float, so the comparison against doubles can be exact.
    QCOMPARE(Values(dialog.Chart(1019)), (std::vector<double>{0.375, 0.375, 0.25}));
    QCOMPARE(Values(dialog.Chart(1021)), (std::vector<double>{0, 5, 5}));
    QCOMPARE(dialog.Chart(1017).ChartKind(), CMSChart::Kind::Bars);
    QCOMPARE(dialog.Chart(1018).ChartKind(), CMSChart::Kind::Pie);
    QCOMPARE(dialog.Chart(1020).ChartKind(), CMSChart::Kind::Pie);
    QCOMPARE(dialog.Chart(1017).categoryAxisTitle(), QStringLiteral("Kategorije"));
    QCOMPARE(dialog.Chart(1021).valueAxisTitle(), u"Broj raz. rije\u010Di"_qs);
  }

  // A model with no categories and one second of timing. The max picks fall back to an empty list
  // and 0, and the duration row appears.
  void bayesLearnedDialogWithoutCategoriesAndTimed() {
    CBayesModel model;
    model.m_nSeconds = 1;
    CBayesLearnedDialog dialog(model);
    QCOMPARE(Text(dialog, "IDC_1027"), QStringLiteral(" (0)"));
    QCOMPARE(Text(dialog, "IDC_1028"), QStringLiteral(" (0.000000)"));
    QCOMPARE(Text(dialog, "IDC_1080"), u"Vrijeme potrebno za u\u010Denje:"_qs);
    QCOMPARE(Text(dialog, "IDC_1081"), QStringLiteral("0 h, 0 m, 1 s"));
    // No categories means no columns, and the chart kind becomes Empty rather than Bars.
    QCOMPARE(dialog.Chart(1017).ColumnCount(), 0);
    QCOMPARE(dialog.Chart(1017).ChartKind(), CMSChart::Kind::Empty);
  }

  void knnLearnedDialogShowsTheVectors() {
    CKnnModel model;
    model.m_nK = 7;
    model.m_strDataset = "Reuters";
    // The commonest word, every tie: "oil" and "gold" three times each.
    for (const char* word : {"oil", "gold", "wheat", "gold", "oil", "oil", "gold"}) model.m_TermIndex.Add(word);
    // Set after the adds, so the shown word count (12) comes from this field, not from the three
    // distinct words added.
    model.m_TermIndex.m_nWords = 12;
    model.m_nMinutes = 2;
    model.AddVector(Vector("acq", 3));
    model.AddVector(Vector("earn", 5));
    model.AddVector(Vector("\x8A" "koda", 5));  // Škoda, code page 1250
    // A vector with no terms still counts among the four vectors and draws a bar of 0.
    model.AddVector(Vector("grain", 0));
    CKnnLearnedDialog dialog(model);
    QCOMPARE(Text(dialog, "IDC_1022"), QStringLiteral("7 - nn klasifikator"));
    QCOMPARE(Text(dialog, "IDC_1023"), QStringLiteral("Reuters"));
    QCOMPARE(Text(dialog, "IDC_1032"), QStringLiteral("12"));
    QCOMPARE(Text(dialog, "IDC_1033"), QStringLiteral("4"));
    QCOMPARE(Text(dialog, "IDC_1034"), QStringLiteral("oil,gold (3)"));
    // earn and the third vector tie at 5 terms. The code page 1250 name is shown converted to
    // Unicode.
    QCOMPARE(Text(dialog, "IDC_1035"), u"earn,\u0160koda (5)"_qs);
    QCOMPARE(Text(dialog, "IDC_1080"), u"Vrijeme potrebno za u\u010Denje:"_qs);
    QCOMPARE(Text(dialog, "IDC_1081"), QStringLiteral("0 h, 2 m, 0 s"));
    CMSChart& chart = dialog.Chart();
    // One row per vector and a single column of term counts.
    QCOMPARE(chart.RowCount(), 4);
    QCOMPARE(chart.ColumnCount(), 1);
    QCOMPARE(Values(chart), (std::vector<double>{3, 5, 5, 0}));
    QCOMPARE(Labels(chart), (QStringList{"", "", "", ""}));  // vectors carry no labels
    QCOMPARE(chart.ChartKind(), CMSChart::Kind::Bars);
  }

  // The size of the Reuters training set is drawn as one line, not as
  // thousands of bars (how fast it opens is measured, not tested: see
  // docs/performance.md).
  void thousandsOfVectorsOpenAsALine() {
    CKnnModel model;
    // 9600 vectors of 1 to 300 terms each. Grabbing the shown dialog paints it, so drawing that
    // many points is exercised, not only the choice of kind.
    for (int i = 0; i < 9600; ++i) model.AddVector(Vector("c", 1 + i % 300));
    CKnnLearnedDialog dialog(model);
    dialog.show();
    const QImage image = dialog.grab().toImage();
    QCOMPARE(dialog.Chart().ChartKind(), CMSChart::Kind::Line);
    QCOMPARE(dialog.Chart().RowCount(), 9600);
    QVERIFY(!image.isNull());
  }

  void resultsDialogShowsTheFigures() {
    CClassificationResults r;
    r.m_strAlgorithm = "3 - najbli\x9Eih susjeda";
    r.m_strDataset = "Medline";
    r.m_nDocuments = 10;
    r.m_nDecided = 8;
    r.m_nUndecided = 2;
    r.m_nCorrect = 6;
    r.m_nIncorrect = 2;
    // The percentages are set by hand rather than derived, so the dialog must show them as given.
    r.m_fDecidedPercent = 80.0f;
    r.m_fUndecidedPercent = 20.0f;
    r.m_fCorrectPercent = 85.1234f;
    r.m_fIncorrectPercent = 14.8766f;
    r.m_fPrecision = 0.75f;
    r.m_fRecall = std::numeric_limits<float>::quiet_NaN();
    r.m_nSeconds = 5;
    AddTally(r, "A", 3, 0);
    AddTally(r, "B", 3, 0);
    AddTally(r, "A;B;", 0, 0);  // an undecided document's tie string
    CResultsDialog dialog(r);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Analiza rezultata klasifikacije"));
    QCOMPARE(Text(dialog, "IDC_1022"), u"3 - najbli\u017Eih susjeda"_qs);
    QCOMPARE(Text(dialog, "IDC_1023"), QStringLiteral("Medline"));
    QCOMPARE(Text(dialog, "IDC_1024"), QStringLiteral("10"));
    QCOMPARE(Text(dialog, "IDC_1040"), QStringLiteral("2"));
    QCOMPARE(Text(dialog, "IDC_1041"), QStringLiteral("8"));
    QCOMPARE(Text(dialog, "IDC_1044"), QStringLiteral("6"));
    QCOMPARE(Text(dialog, "IDC_1045"), QStringLiteral("2"));
    QCOMPARE(Text(dialog, "IDC_1042"), QStringLiteral("80.00%"));
    QCOMPARE(Text(dialog, "IDC_1043"), QStringLiteral("20.00%"));
    // Two decimals, rounded: 85.1234 shows as 85.12 and 14.8766 as 14.88.
    QCOMPARE(Text(dialog, "IDC_1046"), QStringLiteral("85.12%"));
    QCOMPARE(Text(dialog, "IDC_1047"), QStringLiteral("14.88%"));
    QCOMPARE(Text(dialog, "IDC_1049"), QStringLiteral("A,B (3)"));
    // No category has an incorrect decision, so every name ties at 0 and the list keeps the
    // leading comma of the all-zero max pick.
    QCOMPARE(Text(dialog, "IDC_1048"), QStringLiteral(",A,B,A;B; (0)"));
    QCOMPARE(Text(dialog, "IDC_1087"), QStringLiteral("0.7500"));
    // Recall is NaN, so its label shows "nan" rather than a number or an error.
    QCOMPARE(Text(dialog, "IDC_1088"), QStringLiteral("nan"));
    QCOMPARE(Text(dialog, "IDC_1080"), QStringLiteral("Vrijeme potrebno za klasifikaciju"));
    QCOMPARE(Text(dialog, "IDC_1081"), QStringLiteral("0 h, 0 m, 5 s"));

    // "Kopiraj zapis" copies the figures row by row and every chart's values.
    dialog.findChild<QPushButton*>("copyRecord")->click();
    const QString record = QApplication::clipboard()->text();
    QVERIFY2(record.contains(QStringLiteral("Preciznost:\t0.7500")), qPrintable(record));
    QVERIFY(record.contains(QStringLiteral("A,B (3)")));
    // The copied record keeps the full value (85.1234), while the label shows two decimals.
    QVERIFY(record.contains(u"To\u010Dni\t85.1234"_qs));

    const QStringList outcomes{u"Neodlu\u010Deni"_qs, u"To\u010Dni"_qs, u"Neto\u010Dni"_qs};
    QCOMPARE(Labels(dialog.Chart(1036)), outcomes);
    // The results hold floats, so the expected values are float literals widened to double, not
    // 85.1234 as a double.
    QCOMPARE(Values(dialog.Chart(1036)), (std::vector<double>{20.0, 85.1234f, 14.8766f}));
    QCOMPARE(Labels(dialog.Chart(1037)), outcomes);
    QCOMPARE(Values(dialog.Chart(1037)), (std::vector<double>{2, 6, 2}));
    QCOMPARE(dialog.Chart(1037).ChartKind(), CMSChart::Kind::Pie);
    QCOMPARE(Labels(dialog.Chart(1038)), (QStringList{"Preciznost", "Odaziv"}));
    // Row 1, column 2 (both counted from 1) is recall, the NaN.
    QVERIFY(std::isnan(dialog.Chart(1038).Value(1, 2)));
    QCOMPARE(dialog.Chart(1038).ChartKind(), CMSChart::Kind::Bars);  // NaN drawn as nothing, not a crash
    QCOMPARE(dialog.Chart(1038).valueAxisTitle(), QStringLiteral("Vjerojatnost"));
    QCOMPARE(Labels(dialog.Chart(1039)), (QStringList{"A", "B", "A;B;"}));
    // The tie string is an ordinary category here, with a bar of 0.
    QCOMPARE(Values(dialog.Chart(1039)), (std::vector<double>{3, 3, 0}));
  }

  // A default result set: every count 0, every percentage 0.00%, and no timing.
  void resultsDialogOfAnEmptyResultSet() {
    CClassificationResults r;
    CResultsDialog dialog(r);
    for (const char* count : {"IDC_1024", "IDC_1040", "IDC_1041", "IDC_1044", "IDC_1045"})
      QCOMPARE(Text(dialog, count), QStringLiteral("0"));
    for (const char* percent : {"IDC_1042", "IDC_1043", "IDC_1046", "IDC_1047"})
      QCOMPARE(Text(dialog, percent), QStringLiteral("0.00%"));
    QCOMPARE(Text(dialog, "IDC_1049"), QStringLiteral(" (0)"));
    QCOMPARE(Text(dialog, "IDC_1048"), QStringLiteral(" (0)"));
    QCOMPARE(Text(dialog, "IDC_1080"), QString());
    QCOMPARE(dialog.Chart(1039).ColumnCount(), 0);
    // Three slices that are all 0 still give a Pie, not Empty.
    QCOMPARE(dialog.Chart(1037).ChartKind(), CMSChart::Kind::Pie);  // three slices of nothing
  }

  // A bar chart of 90 categories (scrolled to its far end) and a line of
  // 10,000 values, each in a chart of an analysis window's size: the value
  // axis stays beside the plot, inside the chart and outside the scrolled
  // part, wide enough for its labels; the category labels are written
  // whole, with room for them below the plot.
  void manyCategoriesAndValuesKeepTheirAxisAndLabels_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("90 categories") << 90;
    QTest::newRow("10,000 values") << 10000;
  }
  void manyCategoriesAndValuesKeepTheirAxisAndLabels() {
    QFETCH(int, count);
    CMSChart chart;
    chart.setChartTitle(QStringLiteral("Raspodjela dokumenata po kategorijama"));
    chart.setValueAxisTitle(QStringLiteral("Vjerojatnosti pojave pojedinih kategorija"));
    chart.setCategoryAxisTitle(QStringLiteral("Kategorije"));
    // About an analysis window's chart size, which is too narrow for 90 long labels side by side.
    chart.resize(512, 220);
    chart.DataGrid().SetRowCount(1);
    chart.DataGrid().SetColumnCount(count);
    QStringList names;
    for (int i = 1; i <= count; ++i) {
      names << QStringLiteral("strategic-metal-%1").arg(i);
      // Values run from 2000 down as 2000 / i, so the axis labels span several widths. Every
      // seventh is 0.5, so i = 7 gives 0.5 instead of about 285.7.
      chart.DataGrid().SetData(1, i, i % 7 == 0 ? 0.5 : 2000.0 / i, 0);
      chart.DataGrid().SetColumnLabel(i, 1, names.back());
    }
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QScrollBar* bar = chart.ScrollArea().horizontalScrollBar();
    // Scrolled to the far end, the axis must still sit beside the plot and not scroll away with
    // it.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();

    QWidget& axis = chart.ValueAxisStrip();
    QVERIFY(axis.isVisible());
    QVERIFY(chart.rect().contains(axis.geometry()));
    // The strip must end left of the scroll area, so no scrolled content passes under it.
    QVERIFY(axis.geometry().right() < chart.ScrollArea().geometry().left());
    QFont titleFont = DialogFont();
    titleFont.setPointSize(7);
    titleFont.setBold(true);
    const QFontMetrics bold(titleFont);
    // Mirrors the axis title's font, bold at 7 points. The test must follow if that font changes.
    QVERIFY(axis.width() >= 2 * bold.height());  // room for a two-line title
    if (count == 90) {
      QCOMPARE(chart.ChartKind(), CMSChart::Kind::Bars);
      QVERIFY(bar->maximum() > 0);  // too many for the width: it scrolls
      QCOMPARE(chart.CategoryLabels(), names);  // whole, none cut
      QVERIFY(chart.CategoryLabelRoomGiven() >= chart.CategoryLabelRoomNeeded());
    } else {
      QCOMPARE(chart.ChartKind(), CMSChart::Kind::Line);
      // The line of 10,000 values fits the width, so nothing scrolls.
      QCOMPARE(bar->maximum(), 0);
    }
  }

  // A bar's tool tip stays while the pointer rests on it: the view's own
  // tool-tip event (which finds no tool tip on the bar) does not hide it.
  void barTipStaysWhileThePointerRests() {
    CMSChart chart;
    chart.setChartTitle(QStringLiteral("Veli\u010Dine"));
    chart.resize(400, 250);
    chart.DataGrid().SetRowCount(1);
    chart.DataGrid().SetColumnCount(3);
    for (int i = 1; i <= 3; ++i) {
      chart.DataGrid().SetData(1, i, i * 10.0, 0);
      chart.DataGrid().SetColumnLabel(i, 1, QStringLiteral("K%1").arg(i));
    }
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QCOMPARE(chart.ChartKind(), CMSChart::Kind::Bars);
    auto* bars = qobject_cast<QBarSeries*>(chart.Chart()->series().first());
    QVERIFY(bars != nullptr);
    QChartView* view = chart.findChild<QChartView*>();
    QWidget* viewport = view->viewport();
    const QPoint at = viewport->rect().center();
    // The pointer is put where the help event below will say it rests, so the tip and the event
    // agree on a point.
    QCursor::setPos(viewport->mapToGlobal(at));
    // Emitting the hover signal directly avoids depending on where bar K2 is drawn. Index 1 is the
    // second bar, with value 20.
    emit bars->barSets().first()->hovered(true, 1);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("K2: 20"));
    // The pointer rests: the view gets its tool-tip event.
    QHelpEvent rest(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &rest);
    // Waits well past the 300 ms after which a hidden tip would be gone, so a tip the help event
    // had hidden would fail the check.
    QTest::qWait(800);  // a hidden tip goes after 300 ms
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("K2: 20"));
    // Leaving the bar must still hide the tip.
    emit bars->barSets().first()->hovered(false, 1);
    QTRY_VERIFY(!QToolTip::isVisible());
  }

  // The learned data of 90 categories, one with a long name, at the size
  // the window opens with and at the least size it can be given: every
  // legend line of both pies within its chart and apart from the next,
  // "Ostale" included, a long name shortened there and whole in the line's
  // tool tip; no text over another; every chart at least its least size.
  void ninetyCategoriesKeepTheirLabelsApartAtEverySize() {
    CBayesModel model;
    model.m_strDataset = "Reuters";
    const QString longName = QStringLiteral("a-category-name-of-forty-letters-or-so-x");
    std::vector<std::string> names;
    for (int i = 0; i < 90; ++i) names.push_back(i == 0 ? longName.toStdString() : "category-" + std::to_string(i));
    // One big category (3000 documents, prior 0.3) next to 89 small ones of 99 down to 11
    // documents, and distinct words of 50 to 139.
    for (int i = 0; i < 90; ++i)
      AddCategory(model, names[static_cast<size_t>(i)].c_str(), i == 0 ? 3000 : 100 - i, i == 0 ? 0.3f : 0.005f, 50 + i);
    model.m_Categories.m_nTotal = 9000;
    model.m_Dictionary.m_nWords = 18000;
    CBayesLearnedDialog dialog(model);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize opening = dialog.size();
    // The opening size must be within the minimum, so both sizes in the loop are real sizes.
    QVERIFY(dialog.minimumSize().width() <= opening.width() && dialog.minimumSize().height() <= opening.height());
    for (const QSize size : {opening, dialog.minimumSize()}) {
      dialog.resize(size);
      QCoreApplication::processEvents();
      const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
      for (int id : {1018, 1020}) {
        CMSChart& chart = dialog.Chart(id);
        QCOMPARE(chart.ChartKind(), CMSChart::Kind::Pie);
        auto* view = chart.findChild<QChartView*>();
        const QStringList lines = chart.LegendLines();
        // Nine named lines plus "Ostale", which gathers the other 90 - 9 = 81 categories.
        QCOMPARE(lines.size(), 10);
        QVERIFY2(lines.last().startsWith(QStringLiteral("Ostale (81) (")), qPrintable(lines.last()));
        QVERIFY2(lines.first().endsWith(QStringLiteral(" %)")), qPrintable(lines.first()));
        // Shortened: the line starts with the name's first eight letters but does not hold the
        // whole name.
        QVERIFY2(lines.first().startsWith(longName.left(8)) && !lines.first().contains(longName), qPrintable(lines.first()));
        // The long name whole in its line's tool tip.
        QHelpEvent first(QEvent::ToolTip, LegendPoint(chart, 0), view->viewport()->mapToGlobal(LegendPoint(chart, 0)));
        QCoreApplication::sendEvent(view->viewport(), &first);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().startsWith(longName + QStringLiteral(": ")), qPrintable(QToolTip::text()));
        QToolTip::hideText();
        QVERIFY2(view->viewport()->rect().contains(LegendRect(chart, 9)), qPrintable(at));
        // A rectangle's bottom is its last pixel row, so consecutive lines may meet on at most one
        // shared row.
        for (int i = 0; i + 1 < 10; ++i) QVERIFY2(LegendRect(chart, i).bottom() < LegendRect(chart, i + 1).top() + 1, qPrintable(at));
        QVERIFY2(chart.width() >= chart.MinimumChartSize().width() && chart.height() >= chart.MinimumChartSize().height(),
                 qPrintable(at));
      }
      for (int id : {1017, 1019, 1021}) {
        CMSChart& chart = dialog.Chart(id);
        QVERIFY2(chart.width() >= chart.MinimumChartSize().width() && chart.height() >= chart.MinimumChartSize().height(),
                 qPrintable(at));
        QVERIFY2(chart.CategoryLabelRoomGiven() >= chart.CategoryLabelRoomNeeded(), qPrintable(at));
        // The top tick label, centred on the plot's top edge, lies whole
        // below the chart's title, in the window and in a saved picture.
        QFont tickFont = DialogFont();
        tickFont.setPointSize(7);
        // A tick label centred on the plot's top edge rises half its ascent above it, plus a
        // pixel. With an ascent of 8, the plot must start at least 5 pixels down.
        QVERIFY2(chart.Chart()->plotArea().top() - QFontMetrics(tickFont).ascent() / 2.0 - 1 >= 0, qPrintable(at));
        // A saved picture leaves out the horizontal scroll bar when one is shown.
        QCOMPARE(chart.Picture().height(), chart.height() - (chart.ScrollArea().horizontalScrollBar()->isVisible()
                                                                 ? chart.ScrollArea().horizontalScrollBar()->height()
                                                                 : 0));
      }
      // No text covers another.
      std::vector<QLabel*> labels;
      // Only visible, non-empty direct child labels are compared, each pair once.
      for (QLabel* label : dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!label->text().isEmpty() && label->isVisible()) labels.push_back(label);
      for (size_t a = 0; a < labels.size(); ++a)
        for (size_t b = a + 1; b < labels.size(); ++b)
          QVERIFY2(!labels[a]->geometry().intersects(labels[b]->geometry()),
                   qPrintable(at + QLatin1Char(' ') + labels[a]->objectName() + QLatin1Char('/') + labels[b]->objectName()));
    }
  }

  // A pie leaves out the entries of no share (a tie string with no correct
  // decision): they are no slice and not among "Ostale".
  void pieLeavesOutEntriesOfNoShare() {
    CMSChart chart;
    chart.setChartTitle(QStringLiteral("Udjeli to\u010Dnih rezultata po kategorijama"));
    chart.resize(400, 250);
    chart.DataGrid().SetRowCount(1);
    const int count = 40;
    chart.DataGrid().SetColumnCount(count);
    int positive = 0;
    // Every third column (3, 6, ..., 39) is 0 and labelled as a tie string, so 13 of the 40 are 0
    // and `positive` ends at 27.
    for (int i = 1; i <= count; ++i) {
      const double value = i % 3 == 0 ? 0.0 : i;
      positive += value > 0;
      chart.DataGrid().SetData(1, i, value, 0);
      chart.DataGrid().SetColumnLabel(i, 1, i % 3 == 0 ? QStringLiteral("A%1;B;").arg(i) : QStringLiteral("K%1").arg(i));
    }
    chart.show();
    QCOMPARE(chart.ChartKind(), CMSChart::Kind::Pie);
    auto* pie = qobject_cast<QPieSeries*>(chart.Chart()->series().first());
    QVERIFY(pie != nullptr);
    // Each slice must have a positive value, so no zero entry got a slice of its own.
    for (QPieSlice* slice : pie->slices()) QVERIFY2(slice->value() > 0, qPrintable(slice->label()));
    const QString rest = pie->slices().last()->label();
    // Ostale's count is the positive entries without a slice of their own. With 10 slices that
    // would be 27 - 9 = 18, so zero entries would raise it.
    QVERIFY2(rest.startsWith(QStringLiteral("Ostale (%1)").arg(positive - (pie->count() - 1))), qPrintable(rest));
  }
};

QTEST_MAIN(AnalysisDialogsTest)
#include "analysis_dialogs_test.moc"
