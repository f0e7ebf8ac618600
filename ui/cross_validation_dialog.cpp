/*
 * Runs cross-validation for the one algorithm and variant fixed at construction, and shows one
 * table row per fold followed by a summary line. The constructor builds the fold, repeat and seed
 * spin boxes, the eight-column table and the summary label. OnRun copies the settings, runs
 * RunCrossValidation through m_runner, and has each finished fold posted back as a queued call to
 * AddRow. AddRow stores the figures in m_figures and appends a row. Once the run has ended, OnRun
 * computes the mean and deviation of micro and macro F1 over m_figures for the summary.
 */
#include "ui/cross_validation_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <climits>

#include "engine/classifier_engine.h"
#include "ui/corpus_choice.h"
#include "ui/qt_text.h"

namespace {

// Every score cell and the summary use four decimals; for example, 0.83337 is shown as "0.8334".
QString Figure(double value) { return QString::number(value, 'f', 4); }

}  // namespace

CCrossValidationDialog::CCrossValidationDialog(const CPostavke& settings, const CUiServices& services, bool knn,
                                               bool sound, const SSoundOptions& soundOptions, QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_services(services),
      m_knn(knn),
      m_sound(sound),
      m_soundOptions(soundOptions),
      m_runner(*services.progress, *services.messages, this) {
  setWindowTitle(QStringLiteral("Unakrsna provjera"));
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  const QString algorithm = knn ? QStringLiteral("k-NN") : QStringLiteral("naivni Bayes");
  const QString variant = sound ? QStringLiteral("poboljšana inačica") : QStringLiteral("izvorna inačica");
  auto* about = new QLabel(
      QStringLiteral("%1, %2. Dokumenti datoteke za učenje dijele se u preklope (slojevito po retku kategorija, "
                     "izmiješano sjemenom); svaki preklop redom klasificira klasifikator naučen na ostalima.")
          .arg(algorithm, variant),
      this);
  about->setWordWrap(true);
  layout->addWidget(about);

  auto* form = new QFormLayout;
  m_folds = new QSpinBox(this);
  m_folds->setObjectName(QStringLiteral("folds"));
  // Together with the repeats range, this limits a run to at most 100 × 100 folds.
  m_folds->setRange(2, 100);
  m_folds->setValue(5);
  m_repeats = new QSpinBox(this);
  m_repeats->setObjectName(QStringLiteral("repeats"));
  m_repeats->setRange(1, 100);
  m_repeats->setValue(1);
  m_seed = new QSpinBox(this);
  m_seed->setObjectName(QStringLiteral("seed"));
  // The seed is a non-negative int, which OnRun widens to uint64_t.
  m_seed->setRange(0, INT_MAX);
  m_seed->setValue(1);
  form->addRow(QStringLiteral("Broj preklopa:"), m_folds);
  form->addRow(QStringLiteral("Ponavljanja:"), m_repeats);
  form->addRow(QStringLiteral("Sjeme:"), m_seed);
  auto* top = new QHBoxLayout;
  top->addLayout(form);
  m_run = new QPushButton(QStringLiteral("Pokreni"), this);
  m_run->setObjectName(QStringLiteral("runButton"));
  top->addWidget(m_run, 0, Qt::AlignBottom);
  top->addStretch(1);
  layout->addLayout(top);

  m_rows = new QTableWidget(0, 8, this);
  m_rows->setObjectName(QStringLiteral("foldRows"));
  m_rows->setHorizontalHeaderLabels({QStringLiteral("Ponavljanje"), QStringLiteral("Preklop"),
                                     QStringLiteral("Za učenje"), QStringLiteral("Za test"),
                                     QStringLiteral("Mikro P"), QStringLiteral("Mikro R"), QStringLiteral("Mikro F1"),
                                     QStringLiteral("Makro F1")});
  m_rows->verticalHeader()->hide();
  m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_rows->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(m_rows, 1);
  m_summary = new QLabel(this);
  m_summary->setObjectName(QStringLiteral("summary"));
  m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_summary);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(m_run, &QPushButton::clicked, this, &CCrossValidationDialog::OnRun);

  // The dialog starts at 760×520, shrunk to leave 40 by 60 pixels of the primary screen's
  // available area; without a screen it keeps the full size.
  QSize size(760, 520);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  resize(size);
}

// Runs on the GUI thread through the call queued in OnRun. m_figures and the table grow together,
// so row i always shows m_figures[i].
void CCrossValidationDialog::AddRow(const SFoldFigures& f) {
  m_figures.push_back(f);
  const int row = m_rows->rowCount();
  m_rows->insertRow(row);
  const QString cells[] = {QString::number(f.repeat),         QString::number(f.fold),
                           QString::number(f.trainingDocuments), QString::number(f.testDocuments),
                           Figure(f.microPrecision),            Figure(f.microRecall),
                           Figure(f.microF1),                   Figure(f.macroF1)};
  // The 8 must match both the table's column count and the size of cells.
  for (int c = 0; c < 8; ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rows->setItem(row, c, item);
  }
  m_rows->scrollToBottom();
}

void CCrossValidationDialog::OnRun() {
  // A click while a run is still going does nothing; the button is also disabled until the run
  // ends.
  if (m_runner.Busy()) return;
  // The previous run's figures, rows and summary are cleared before a new run starts.
  m_figures.clear();
  m_rows->setRowCount(0);
  m_summary->clear();
  SCrossValidationSetup setup;
  setup.folds = m_folds->value();
  setup.repeats = m_repeats->value();
  setup.seed = static_cast<uint64_t>(m_seed->value());
  setup.knn = m_knn;
  setup.sound = m_sound;
  setup.soundOptions = m_soundOptions;
  // The sound variant's stop-word and minimum-length options go into this copy only, so m_settings
  // stays as it was given.
  CPostavke settings = m_settings;
  if (m_sound) {
    settings.m_bUseStopWords = m_soundOptions.useStopWords ? 1 : 0;
    settings.m_nMinWordLength = m_soundOptions.minWordLength;
  }
  m_run->setEnabled(false);
  ECrossValidationEnd end = ECrossValidationEnd::Failed;
  // For example, 5 folds × 2 repeats gives 10 steps for the bar.
  const int total = setup.folds * setup.repeats;
  // The job captures settings, setup and end by reference, and the code after Run reads end, so
  // Run has finished the job when it returns.
  m_runner.Run([&] {
    // The bar counts folds; the passes' own records and stages take no share.
    m_runner.Plan({{0, 0}, {0, 0}, {1000, total}});
    CClassifierEngine engine(m_runner.Progress(), m_runner.Messages());
    // The engine keeps a pointer to the local copy of the settings, which lives until the job
    // ends.
    engine.m_pPostavke = &settings;
    // Without a corpus choice, the engine keeps its own folder and corpus.
    if (m_services.corpus != nullptr) {
      engine.SetCorpusFolder(m_services.corpus->EngineFolder());
      engine.SetOwnCorpus(m_services.corpus->EngineOwnCorpus());
    }
    engine.LoadStopWords();
    const std::string path = engine.CorpusPath(true);
    end = RunCrossValidation(engine, path, engine.CorpusDisplayName(), setup, m_runner.Messages(),
                             [this](const SFoldFigures& figures) {
                               QMetaObject::invokeMethod(this, [this, figures] { AddRow(figures); },
                                                         Qt::QueuedConnection);
                               m_runner.Advance(2);
                             });
  });
  // The rows still queued arrive before the summary.
  QCoreApplication::sendPostedEvents(this);
  m_run->setEnabled(true);
  // Each fold of every repeat counts as one sample of micro and macro F1.
  std::vector<double> micro, macro;
  for (const auto& f : m_figures) {
    micro.push_back(f.microF1);
    macro.push_back(f.macroF1);
  }
  // When no fold has finished, the summary only says whether the run was stopped or failed.
  if (m_figures.empty()) {
    m_summary->setText(end == ECrossValidationEnd::Stopped ? QStringLiteral("Provjera je prekinuta.")
                                                           : QStringLiteral("Provjera nije uspjela."));
    return;
  }
  // The deviation is taken over all folds of all repeats together.
  const SMeanAndDeviation a = MeanAndDeviation(micro), b = MeanAndDeviation(macro);
  QString text = QStringLiteral("Mikro F1: %1 ± %2    Makro F1: %3 ± %4    (srednja vrijednost ± standardna "
                                "devijacija preko %5 preklopa)")
                     .arg(Figure(a.mean), Figure(a.deviation), Figure(b.mean), Figure(b.deviation))
                     .arg(m_figures.size());
  // A run that was stopped or failed after some folds is still summarised over those folds, with
  // the summary marked as ended early.
  if (end != ECrossValidationEnd::Done) text += QStringLiteral(" - prekinuto prije kraja");
  m_summary->setText(text);
}
