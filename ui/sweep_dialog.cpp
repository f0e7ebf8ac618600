/*
 * Builds and drives the settings-sweep dialog: the constructor lays out the choice of varied
 * setting, its range, the fixed values of the other settings, a chart and a table. OnRun turns the
 * spin boxes into one list per setting, with the varied one holding the whole range and the others
 * a single value, and hands them to RunSettingsSweep on the job runner. The runner is given a host
 * that feeds the engine the main window's corpus and posts each finished row back to the dialog's
 * thread. AddRow stores each row in m_figures, adds it to the table and plots it against the
 * setting remembered in m_runVaried, not the combo box's current choice. After the run the summary
 * names the best micro and macro F1, and Export writes m_figures as CSV.
 */
#include "ui/sweep_dialog.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/classifier_engine.h"
#include "engine/text_output.h"
#include "fileio/atomic_output.h"
#include "ui/corpus_choice.h"
#include "ui/qt_text.h"

namespace {

// Four decimals, so 0.81237 shows as "0.8124"; used for every score column and the summary.
QString Figure(double value) { return QString::number(value, 'f', 4); }

// The highest k of each variant, as the batch runner's sweep takes it.
int KMaximum(bool sound) { return sound ? 1000 : 15; }

// The desktop's side of a sweep: the corpus chosen in the main window and
// the rows to the window as they come.
class CWindowSweepHost final : public ISweepHost {
 public:
  // Holds the services by reference; OnRun builds this host inside the runner's lambda from the
  // dialog's own copy of the services.
  CWindowSweepHost(const CUiServices& services, std::function<void(const SSweepRow&)> row)
      : m_services(services), m_row(std::move(row)) {}
  // Folder and own corpus are set only when a corpus choice exists; otherwise the engine keeps
  // what it had. Always returns true, so preparation never ends the sweep from this side.
  bool PrepareEngine(CClassifierEngine& engine) override {
    if (m_services.corpus != nullptr) {
      engine.SetCorpusFolder(m_services.corpus->EngineFolder());
      engine.SetOwnCorpus(m_services.corpus->EngineOwnCorpus());
    }
    // A missing stop-word file is reported and the sweep goes on, as a
    // menu's pass does.
    engine.LoadStopWords();
    return true;
  }
  // The unnamed flag is ignored; only the engine's own record of a missing corpus turns a pass's
  // end from Done into CorpusMissing.
  ESweepEnd AfterPass(const CClassifierEngine& engine, bool) override {
    return engine.CorpusWasMissing() ? ESweepEnd::CorpusMissing : ESweepEnd::Done;
  }
  // Called once per finished row; the callback only queues it for the dialog's thread, and the
  // result is always true.
  bool Row(const SSweepRow& row) override {
    m_row(row);
    return true;
  }

 private:
  const CUiServices& m_services;
  std::function<void(const SSweepRow&)> m_row;
};

}  // namespace

// Settings and sound options are copied, so a sweep uses the values the dialog opened with. The
// runner dereferences services.progress and services.messages, so both must be set. Each fixed box
// starts from the sound options in the sound variant and from the settings otherwise, clamped into
// that box's range.
CSweepDialog::CSweepDialog(const CPostavke& settings, const CUiServices& services, bool knn, bool sound,
                           const SSoundOptions& soundOptions, QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_services(services),
      m_knn(knn),
      m_sound(sound),
      m_soundOptions(soundOptions),
      m_runner(*services.progress, *services.messages, this) {
  setWindowTitle(QStringLiteral("Raspon postavki"));
  setObjectName(QStringLiteral("SweepDialog"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  const QString algorithm = knn ? QStringLiteral("k-NN") : QStringLiteral("naivni Bayes");
  const QString variant = sound ? QStringLiteral("poboljšana inačica") : QStringLiteral("izvorna inačica");
  auto* about = new QLabel(
      QStringLiteral("%1, %2. Za svaku vrijednost odabrane postavke klasifikator uči na datoteci za učenje i "
                     "klasificira datoteku za testiranje; retci i krivulje mikro i makro F1 stižu kako se "
                     "računaju, a brojke su jednake zasebnom pokretanju s tom postavkom.")
          .arg(algorithm, variant),
      this);
  about->setWordWrap(true);
  layout->addWidget(about);

  // What varies, from where to where; the other settings stay fixed.
  auto* grid = new QGridLayout;
  // Each item carries its EVaried as int data for CurrentVaried; k is offered only for k-NN, so
  // for naive Bayes the first item is the minimum occurrences.
  m_varied = new QComboBox(this);
  m_varied->setObjectName(QStringLiteral("varied"));
  if (knn) m_varied->addItem(QStringLiteral("k (broj susjeda)"), static_cast<int>(EVaried::K));
  m_varied->addItem(QStringLiteral("najmanji broj pojavljivanja riječi"), static_cast<int>(EVaried::MinOccurrences));
  m_varied->addItem(QStringLiteral("najmanja duljina riječi"), static_cast<int>(EVaried::MinWordLength));
  m_from = new QSpinBox(this);
  m_from->setObjectName(QStringLiteral("from"));
  m_to = new QSpinBox(this);
  m_to->setObjectName(QStringLiteral("to"));
  m_k = new QSpinBox(this);
  m_k->setObjectName(QStringLiteral("fixedK"));
  m_k->setRange(1, KMaximum(sound));
  // A faithful k of 20 from the settings shows as 15, the faithful maximum.
  m_k->setValue(std::clamp<int>(sound ? soundOptions.k : settings.m_nK, 1, KMaximum(sound)));
  m_minOccurrences = new QSpinBox(this);
  m_minOccurrences->setObjectName(QStringLiteral("fixedMinOccurrences"));
  // Same bounds, 1 to 7, that OnVariedChanged gives the range boxes for this setting.
  m_minOccurrences->setRange(1, 7);
  m_minOccurrences->setValue(std::clamp<int>(
      sound ? (knn ? soundOptions.knnMinOccurrences : soundOptions.bayesMinOccurrences) : settings.m_nMinOccurrences, 1,
      7));
  m_minWordLength = new QSpinBox(this);
  m_minWordLength->setObjectName(QStringLiteral("fixedMinWordLength"));
  m_minWordLength->setRange(2, 10);
  m_minWordLength->setValue(std::clamp<int>(sound ? soundOptions.minWordLength : settings.m_nMinWordLength, 2, 10));
  grid->addWidget(new QLabel(QStringLiteral("Mijenja se:"), this), 0, 0);
  grid->addWidget(m_varied, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("od"), this), 0, 2);
  grid->addWidget(m_from, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("do"), this), 0, 4);
  grid->addWidget(m_to, 0, 5);
  auto* fixed = new QLabel(QStringLiteral("Ostale postavke:"), this);
  grid->addWidget(fixed, 1, 0);
  auto* fixedRow = new QHBoxLayout;
  if (knn) {
    fixedRow->addWidget(new QLabel(QStringLiteral("k"), this));
    fixedRow->addWidget(m_k);
  } else {
    // Hidden for naive Bayes, yet still read by OnRun as the single fixed k.
    m_k->hide();
  }
  fixedRow->addWidget(new QLabel(QStringLiteral("najmanji broj pojavljivanja"), this));
  fixedRow->addWidget(m_minOccurrences);
  fixedRow->addWidget(new QLabel(QStringLiteral("najmanja duljina riječi"), this));
  fixedRow->addWidget(m_minWordLength);
  fixedRow->addStretch(1);
  grid->addLayout(fixedRow, 1, 1, 1, 5);
  m_run = new QPushButton(QStringLiteral("Pokreni"), this);
  m_run->setObjectName(QStringLiteral("runButton"));
  m_run->setDefault(true);
  grid->addWidget(m_run, 0, 6);
  grid->setColumnStretch(7, 1);
  layout->addLayout(grid);
  // The faithful flag is numeric, so any nonzero value counts as on.
  const bool stopWords = sound ? soundOptions.useStopWords : settings.m_bUseStopWords != 0;
  if (stopWords) {
    auto* note = new QLabel(QStringLiteral("Pravilo za riječi su stop riječi, pa najmanja duljina riječi ne mijenja "
                                           "rezultat."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }

  auto* splitter = new QSplitter(Qt::Vertical, this);
  // The chart takes the series and axes it is given, and the chart view below takes the chart.
  m_chart = new QChart;
  m_chart->setTitle(QStringLiteral("Mikro i makro F1"));
  m_micro = new QLineSeries;
  m_micro->setName(QStringLiteral("Mikro F1"));
  m_micro->setPointsVisible(true);
  m_macro = new QLineSeries;
  m_macro->setName(QStringLiteral("Makro F1"));
  m_macro->setPointsVisible(true);
  m_chart->addSeries(m_micro);
  m_chart->addSeries(m_macro);
  m_axisX = new QValueAxis;
  // Varied values are whole numbers, so labels print as integers.
  m_axisX->setLabelFormat(QStringLiteral("%d"));
  auto* axisY = new QValueAxis;
  // Fixed to 0–1, the range any F1 falls in, so curves from different runs are drawn on the same
  // scale.
  axisY->setRange(0.0, 1.0);
  axisY->setTitleText(QStringLiteral("F1"));
  m_chart->addAxis(m_axisX, Qt::AlignBottom);
  m_chart->addAxis(axisY, Qt::AlignLeft);
  for (QLineSeries* series : {m_micro, m_macro}) {
    series->attachAxis(m_axisX);
    series->attachAxis(axisY);
  }
  auto* view = new QChartView(m_chart, splitter);
  view->setObjectName(QStringLiteral("chart"));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(300);
  // Eight columns, in the order AddRow fills its cells.
  m_rows = new QTableWidget(0, 8, splitter);
  m_rows->setObjectName(QStringLiteral("sweepRows"));
  m_rows->setHorizontalHeaderLabels({QStringLiteral("k"), QStringLiteral("Najm. pojavljivanja"),
                                     QStringLiteral("Najm. duljina"), QStringLiteral("Mikro P"),
                                     QStringLiteral("Mikro R"), QStringLiteral("Mikro F1"), QStringLiteral("Makro F1"),
                                     QStringLiteral("Sekunde")});
  m_rows->verticalHeader()->hide();
  m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_rows->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  m_rows->setMinimumHeight(110);
  // Extra height goes three parts to the chart and one to the table.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);
  m_summary = new QLabel(this);
  m_summary->setObjectName(QStringLiteral("summary"));
  m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_summary->setWordWrap(true);
  layout->addWidget(m_summary);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zatvori"));
  buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
  m_export = buttons->addButton(QStringLiteral("Izvezi CSV..."), QDialogButtonBox::ActionRole);
  m_export->setObjectName(QStringLiteral("exportButton"));
  m_export->setAutoDefault(false);
  // Enabled only once AddRow has stored a row.
  m_export->setEnabled(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(m_run, &QPushButton::clicked, this, &CSweepDialog::OnRun);
  connect(m_export, &QPushButton::clicked, this, &CSweepDialog::OnExport);
  connect(m_varied, &QComboBox::currentIndexChanged, this, &CSweepDialog::OnVariedChanged);
  // Sets the ranges and enabled boxes for the initial item, since the signal fires only on a later
  // change.
  OnVariedChanged();

  // Shrunk to the screen's free area less a margin: with 1366×728 free the bound is 1326×668,
  // giving 900×668.
  QSize size(900, 680);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  resize(size);
}

CSweepDialog::EVaried CSweepDialog::CurrentVaried() const {
  return static_cast<EVaried>(m_varied->currentData().toInt());
}

void CSweepDialog::OnVariedChanged() {
  const EVaried varied = CurrentVaried();
  // Ranges: k 1–15 faithful or 1–1000 sound, minimum occurrences 1–7, minimum word length 2–10.
  // Both boxes get the range before their values are set, so the new values are not clamped by the
  // old range. For k the end defaults to 100 in the sound variant and 15 in the faithful one;
  // otherwise it is the highest value.
  const int lowest = varied == EVaried::MinWordLength ? 2 : 1;
  const int highest = varied == EVaried::K ? KMaximum(m_sound) : varied == EVaried::MinOccurrences ? 7 : 10;
  for (QSpinBox* box : {m_from, m_to}) box->setRange(lowest, highest);
  m_from->setValue(lowest);
  m_to->setValue(varied == EVaried::K ? std::min(highest, m_sound ? 100 : 15) : highest);
  // The varied setting is not fixed.
  m_k->setEnabled(varied != EVaried::K);
  m_minOccurrences->setEnabled(varied != EVaried::MinOccurrences);
  m_minWordLength->setEnabled(varied != EVaried::MinWordLength);
}

// Uses the setting of the run that made the row, so changing the combo box later does not move
// points; a row without k gives 0.
int CSweepDialog::ValueOf(const SSweepRow& row) const {
  switch (m_runVaried) {
    case EVaried::K: return row.k.value_or(0);
    case EVaried::MinOccurrences: return row.minOccurrences;
    case EVaried::MinWordLength: return row.minWordLength;
  }
  return 0;
}

// The row is kept in m_figures first, which the summary and Export read later.
void CSweepDialog::AddRow(const SSweepRow& f) {
  m_figures.push_back(f);
  const int row = m_rows->rowCount();
  m_rows->insertRow(row);
  const QString cells[] = {f.k ? QString::number(*f.k) : QString(),
                           QString::number(f.minOccurrences),
                           QString::number(f.minWordLength),
                           Figure(f.microPrecision),
                           Figure(f.microRecall),
                           Figure(f.microF1),
                           Figure(f.macroF1),
                           QString::number(f.seconds, 'f', 3)};
  for (int c = 0; c < 8; ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rows->setItem(row, c, item);
  }
  m_rows->scrollToBottom();
  // The x value is the run's varied setting, so for a k sweep x is the row's k.
  const double x = ValueOf(f);
  m_micro->append(x, f.microF1);
  m_macro->append(x, f.macroF1);
  m_export->setEnabled(true);
}

// A second click while a sweep is running does nothing; otherwise all traces of the previous run
// are cleared.
void CSweepDialog::OnRun() {
  if (m_runner.Busy()) return;
  m_figures.clear();
  m_rows->setRowCount(0);
  m_micro->clear();
  m_macro->clear();
  m_summary->clear();
  m_export->setEnabled(false);
  m_runVaried = CurrentVaried();
  // A reversed range still runs upward: from 7 to 3 gives 3, 4, 5, 6, 7.
  const int from = std::min(m_from->value(), m_to->value());
  const int to = std::max(m_from->value(), m_to->value());
  std::vector<int> range;
  for (int v = from; v <= to; ++v) range.push_back(v);
  SSweepSetup setup;
  setup.knn = m_knn;
  setup.sound = m_sound;
  setup.settings = m_settings;
  setup.soundOptions = m_soundOptions;
  // Each non-varied setting becomes a one-element list holding its fixed box's value.
  setup.ks = m_runVaried == EVaried::K ? range : std::vector<int>{m_k->value()};
  setup.minima = m_runVaried == EVaried::MinOccurrences ? range : std::vector<int>{m_minOccurrences->value()};
  setup.lengths = m_runVaried == EVaried::MinWordLength ? range : std::vector<int>{m_minWordLength->value()};
  // In the faithful variant the copied settings also get the first k of the list.
  if (!m_sound) setup.settings.m_nK = static_cast<int16_t>(setup.ks.front());
  // Ticks on whole values only, at most about ten steps across.
  const int last = std::max(to, from + 1);
  const int step = std::max(1, (last - from + 9) / 10);
  m_axisX->setRange(from, from + (last - from + step - 1) / step * step);
  m_axisX->setTickType(QValueAxis::TicksDynamic);
  m_axisX->setTickAnchor(from);
  m_axisX->setTickInterval(step);
  m_axisX->setTitleText(m_varied->currentText());
  m_run->setEnabled(false);
  ESweepEnd end = ESweepEnd::Done;
  const int total = static_cast<int>(range.size());
  // The lambda captures by reference and sets end, which the summary reads after Run returns.
  m_runner.Run([&] {
    // The bar counts rows; the passes' own records and stages take no share.
    m_runner.Plan({{0, 0}, {0, 0}, {1000, total}});
    CWindowSweepHost host(m_services, [this](const SSweepRow& row) {
      // Queued to the dialog's thread with its own copy of the row, since this callback runs
      // inside the runner's job.
      QMetaObject::invokeMethod(this, [this, row] { AddRow(row); }, Qt::QueuedConnection);
      m_runner.Advance(2);
    });
    end = RunSettingsSweep(setup, m_runner.Progress(), m_runner.Messages(), host);
  });
  // The rows still queued arrive before the summary.
  QCoreApplication::sendPostedEvents(this);
  m_run->setEnabled(true);
  if (m_figures.empty()) {
    m_summary->setText(end == ESweepEnd::Stopped ? QStringLiteral("Raspon je prekinut prije prvog retka.")
                                                 : QStringLiteral("Raspon nije izračunat."));
    return;
  }
  // max_element keeps the first of equal scores, so a tie goes to the row that came earliest, the
  // lowest value in the range.
  const auto best = std::max_element(m_figures.begin(), m_figures.end(),
                                     [](const SSweepRow& a, const SSweepRow& b) { return a.microF1 < b.microF1; });
  const auto bestMacro = std::max_element(m_figures.begin(), m_figures.end(),
                                          [](const SSweepRow& a, const SSweepRow& b) { return a.macroF1 < b.macroF1; });
  QString text = QStringLiteral("Najbolji mikro F1 %1 pri vrijednosti %2, najbolji makro F1 %3 pri vrijednosti %4 "
                                "(%5 redaka).")
                     .arg(Figure(best->microF1))
                     .arg(ValueOf(*best))
                     .arg(Figure(bestMacro->macroF1))
                     .arg(ValueOf(*bestMacro))
                     .arg(m_figures.size());
  // A Stopped sweep keeps its rows; any other end except Done marks the sweep as not finished.
  if (end == ESweepEnd::Stopped) text += QStringLiteral(" Prekinuto prije kraja; izračunati retci ostaju.");
  else if (end != ESweepEnd::Done) text += QStringLiteral(" Raspon nije dovršen.");
  m_summary->setText(text);
}

// The header, then one line per stored row; with no rows only the header is written. A nonzero
// error code shows a message naming the path and returns false.
bool CSweepDialog::Export(const QString& path) {
  std::string text = kSweepHeader;
  for (const SSweepRow& row : m_figures) text += SweepCsvRow(row);
  const int error = WriteFileAtomically(path.toStdString(), text);
  if (error == 0) return true;
  m_services.messages->ShowMessage(CannotWriteMessage(FromQt(path), error));
  return false;
}

void CSweepDialog::OnExport() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Izvezi retke"),
                                                    QStringLiteral("raspon.csv"), QStringLiteral("CSV (*.csv)"));
  // An empty path means the save dialog was cancelled, so nothing is written.
  if (!path.isEmpty()) Export(path);
}
