/*
 * Builds the run-history window: an upper table of kept runs, and below it a comparison table and
 * a label for two chosen runs. Reload loads the records from m_folder and fills m_list and the
 * table in the same order, so table row r always maps to m_list[r]. OnSelectionChanged enables
 * "Usporedi" only when exactly two rows are selected. OnCompare reads both runs' prediction files
 * and passes them to CompareRuns, then writes per-category F1 rows, micro and macro rows, and the
 * McNemar summary. KeepDesktopRun stores a finished desktop run through KeepRun and reports a
 * failure to the message sink.
 */
#include "ui/run_history_dialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/compare.h"
#include "engine/sinks.h"
#include "evaluation/evaluation.h"
#include "fileio/safe_input.h"
#include "settings/codepage.h"
#include "ui/qt_text.h"

namespace {

// The length is passed explicitly, so the whole byte string is decoded as UTF-8 without relying on
// a terminator.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// Fixed notation with four decimals, for example 0.8 gives "0.8000". QString::number ignores the
// locale, so the separator is always a dot.
QString Figure(double value) { return QString::number(value, 'f', 4); }

// Numeric cells are right-aligned so their digits line up. Ownership of the item passes to the
// table once setItem takes it.
QTableWidgetItem* Cell(const QString& text, bool number) {
  auto* item = new QTableWidgetItem(text);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// Starts with zero rows and one column per header; callers insert rows later. The table is
// read-only, selects whole rows and stretches its last column.
QTableWidget* MakeTable(QWidget* parent, const QStringList& headers, const char* name) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  table->setObjectName(QLatin1String(name));
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

}  // namespace

// Every widget is created before the final Reload, because Reload and OnSelectionChanged use
// m_runs and m_compare.
CRunHistoryDialog::CRunHistoryDialog(IMessageSink& messages, std::string folder, QWidget* parent)
    : QDialog(parent), m_messages(messages), m_folder(std::move(folder)) {
  setWindowTitle(QStringLiteral("Povijest izvedbi"));
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  auto* hint = new QLabel(QStringLiteral("Svaka izvedba (batch i desktop) pamti se ovdje. Odaberite dvije i "
                                         "pritisnite \"Usporedi\"."),
                          this);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  m_runs = MakeTable(splitter,
                     {QStringLiteral("Vrijeme"), QStringLiteral("Izvor"), QStringLiteral("Korpus"),
                      QStringLiteral("Algoritam"), QStringLiteral("Inačica"), QStringLiteral("Mikro F1"),
                      QStringLiteral("Makro F1"), QStringLiteral("Dokumenata"), QStringLiteral("Postavke")},
                     "runs");
  // Extended selection lets Ctrl or Shift pick the two runs to compare.
  m_runs->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* lower = new QWidget(splitter);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  m_comparison = MakeTable(lower,
                           {QStringLiteral("Kategorija"), QStringLiteral("Podrška"), QStringLiteral("F1 prve"),
                            QStringLiteral("F1 druge"), QStringLiteral("Razlika")},
                           "comparison");
  // In the comparison table the category-name column takes the spare width instead of the last
  // column.
  m_comparison->horizontalHeader()->setStretchLastSection(false);
  m_comparison->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  lowerLayout->addWidget(m_comparison, 1);
  m_significance = new QLabel(lower);
  m_significance->setObjectName(QStringLiteral("significance"));
  m_significance->setWordWrap(true);
  m_significance->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lowerLayout->addWidget(m_significance);
  layout->addWidget(splitter, 1);

  auto* row = new QHBoxLayout;
  m_compare = new QPushButton(QStringLiteral("Usporedi"), this);
  m_compare->setObjectName(QStringLiteral("compareButton"));
  // Stays disabled until OnSelectionChanged sees exactly two selected rows.
  m_compare->setEnabled(false);
  auto* reload = new QPushButton(QStringLiteral("Osvježi"), this);
  row->addWidget(m_compare);
  row->addWidget(reload);
  row->addStretch(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  row->addWidget(buttons);
  layout->addLayout(row);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(reload, &QPushButton::clicked, this, &CRunHistoryDialog::Reload);
  connect(m_compare, &QPushButton::clicked, this, &CRunHistoryDialog::OnCompare);
  connect(m_runs, &QTableWidget::itemSelectionChanged, this, &CRunHistoryDialog::OnSelectionChanged);

  // The 980×640 default is shrunk to the screen's available area less 40×60. For example, an
  // available 900×700 gives 860×640, while any larger screen keeps 980×640.
  QSize size(980, 640);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  resize(size);
  Reload();
}

void CRunHistoryDialog::Reload() {
  // The table and m_list are cleared together, so they stay aligned. When loading fails, both are
  // left empty.
  m_runs->setRowCount(0);
  m_list.clear();
  std::string error;
  // On failure the UTF-8 error is converted to the code page the message sink expects, and the
  // table stays empty.
  const auto runs = LoadRuns(m_folder, error);
  if (!runs) {
    m_messages.ShowMessage(cp1250::FromUtf8(error));
    return;
  }
  // Copies the records in reverse, so the last record LoadRuns returned becomes row 0. OnCompare
  // indexes m_list by table row and depends on this order.
  m_list.assign(runs->rbegin(), runs->rend());
  for (const auto& run : m_list) {
    const int r = m_runs->rowCount();
    m_runs->insertRow(r);
    // Stored codes become display words. "knn" is shown as k-NN and any other algorithm as naive
    // Bayes; source "cli" is shown as batch and anything else as desktop; variant "sound" is shown
    // as the improved variant and anything else as the original.
    const bool knn = run.algorithm == "knn";
    const QString cells[] = {Utf8(run.time),
                             run.source == "cli" ? QStringLiteral("batch") : QStringLiteral("desktop"),
                             Utf8(run.corpus),
                             knn ? QStringLiteral("k-NN") : QStringLiteral("naivni Bayes"),
                             run.variant == "sound" ? QStringLiteral("poboljšana") : QStringLiteral("izvorna"),
                             Figure(run.microF1),
                             Figure(run.macroF1),
                             QString::number(run.documents),
                             Utf8(run.settings)};
    // There are nine cells, matching the nine headers. Columns 5 to 7 (micro F1, macro F1,
    // documents) are numeric and right-aligned.
    for (int c = 0; c < 9; ++c) m_runs->setItem(r, c, Cell(cells[c], c >= 5 && c <= 7));
  }
  m_runs->resizeColumnsToContents();
  // Clearing the rows dropped any selection, so the button state is worked out again.
  OnSelectionChanged();
}

void CRunHistoryDialog::OnSelectionChanged() {
  m_compare->setEnabled(m_runs->selectionModel()->selectedRows().size() == 2);
}

void CRunHistoryDialog::OnCompare() {
  auto rows = m_runs->selectionModel()->selectedRows();
  // Guards against a call without exactly two selected rows.
  if (rows.size() != 2) return;
  // The older run first.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
  SPredictionSet sets[2];
  for (int i = 0; i < 2; ++i) {
    const std::string path = RunPredictionsPath(m_folder, m_list[static_cast<size_t>(rows[i].row())]);
    const SInputText input = ReadInputFile(path, kMaxPredictionsBytes);
    // The message is built before the read, so when the read fails and parsing is skipped it
    // carries the read's reason. After a successful read the same string is handed to
    // ParsePredictionsCsv.
    std::string error = "datoteku nije mogu\xC4\x87" "e pro\xC4\x8Ditati (" +
                        cp1250::ToUtf8(InputErrorReason(input.error, input.sysError, input.limit)) + ")";
    std::optional<SPredictionSet> set;
    if (input.Ok()) set = ParsePredictionsCsv(input.text, error);
    // A failure on either file aborts the comparison with a path-prefixed message. The comparison
    // table and label are left as they were.
    if (!set) {
      m_messages.ShowMessage(cp1250::FromUtf8(path + ": " + error));
      return;
    }
    sets[i] = std::move(*set);
  }
  std::string error;
  const auto comparison = CompareRuns(sets[0], sets[1], error);
  // The table is cleared before the result is checked, so a failed comparison leaves it empty and
  // the label gives the reason.
  m_comparison->setRowCount(0);
  if (!comparison) {
    m_significance->setText(QStringLiteral("Izvedbe se ne mogu usporediti: ") + Utf8(error) + QStringLiteral("."));
    return;
  }
  // The difference is second minus first. For example, 0.7500 and 0.8000 show "+0.0500" in green.
  // The 0.00005 bound is half of the last shown digit, so a difference of 0.00004, shown
  // "+0.0000", stays uncoloured. A negative value gets its minus sign from Figure.
  const auto add = [&](const QString& name, const SCategoryComparison& c) {
    const int r = m_comparison->rowCount();
    m_comparison->insertRow(r);
    const double difference = c.secondF1 - c.firstF1;
    m_comparison->setItem(r, 0, Cell(name, false));
    m_comparison->setItem(r, 1, Cell(QString::number(c.support), true));
    m_comparison->setItem(r, 2, Cell(Figure(c.firstF1), true));
    m_comparison->setItem(r, 3, Cell(Figure(c.secondF1), true));
    auto* cell = Cell((difference > 0 ? QStringLiteral("+") : QString()) + Figure(difference), true);
    if (difference > 0.00005) cell->setForeground(QColor(0, 120, 0));
    else if (difference < -0.00005) cell->setForeground(QColor(180, 0, 0));
    m_comparison->setItem(r, 4, cell);
  };
  // Category rows come first, then the micro and macro summary rows at the bottom.
  for (const auto& c : comparison->categories) add(ToQt(c.name), c);
  add(QStringLiteral("mikro"), comparison->micro);
  add(QStringLiteral("makro"), comparison->macro);
  // Column 0 is skipped because it stretches.
  for (int c = 1; c < m_comparison->columnCount(); ++c) m_comparison->resizeColumnToContents(c);
  const SMcNemar& m = comparison->mcnemar;
  // Below 0.0001, four decimals would print 0,0000, so a bound is shown instead. Otherwise the
  // Croatian locale writes a decimal comma, for example "p = 0,0312".
  const QString p = m.p < 0.0001 ? QStringLiteral("p < 0,0001")
                                 : QStringLiteral("p = ") + QLocale(QLocale::Croatian).toString(m.p, 'f', 4);
  // %1 and %2 are the time cells of the older and newer run in sorted order, and %3 to %6 are the
  // four paired counts. The test name depends on m.exact, and McNemarSentence is appended after
  // the fixed text.
  m_significance->setText(
      QStringLiteral("Prva: %1, druga: %2. McNemarov test: obje točno %3, samo prva %4, samo druga %5, obje "
                     "pogrešno %6; %7 (%8). ")
          .arg(m_runs->item(rows[0].row(), 0)->text(), m_runs->item(rows[1].row(), 0)->text())
          .arg(m.bothRight)
          .arg(m.onlyFirst)
          .arg(m.onlySecond)
          .arg(m.bothWrong)
          .arg(p, m.exact ? QStringLiteral("egzaktni binomni test") : QStringLiteral("hi-kvadrat s korekcijom")) +
      Utf8(McNemarSentence(m)));
}

void KeepDesktopRun(const CEvaluation& evaluation, const SPredictionSet& predictions, bool knn, bool sound,
                    const std::string& settings, IMessageSink& messages) {
  std::string error;
  // The dataset name is converted from the code page to UTF-8 before it is stored. A failure is
  // only reported; the finished run is unaffected.
  if (!KeepRun("desktop", cp1250::ToUtf8(evaluation.Dataset()), knn, sound, settings, evaluation.Micro().f1,
               evaluation.Macro().f1, evaluation.Documents(), predictions, error)) {
    messages.ShowMessage(cp1250::FromUtf8("Izvedba nije zapam\xC4\x87" "ena u povijesti izvedbi: " + error));
  }
}
