/*
 * Gathers the importer's options from the dialog's controls, runs the corpus import as a job on
 * the dialog's CJobRunner and shows what it did. Options() reads the controls; RunImport hands
 * them to ImportCorpus inside m_runner.Run, where a CImportProgress turns the importer's progress
 * reports into the runner's three-phase bar and status line. ShowResult fills the read-only pane.
 * A successful import is kept in m_imported and enables the button that sets m_useAsOwn and
 * accepts. done refuses to close the dialog while a job is running.
 */
#include "ui/import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <map>

#include "engine/sinks.h"
#include "ui/dialog_units.h"
#include "ui/qt_text.h"

namespace {

using corpus_import::ImportOptions;
using corpus_import::ImportResult;
using corpus_import::SourceFormat;
using corpus_import::TextEncoding;

// No more skipped documents than this are listed one by one.
constexpr int kListedSkips = 200;

// path.string() gives the narrow form of the path; decodeName and encodeName convert between that
// form and QString with the encoding Qt uses for file names, so FromPath and ToPath undo each
// other.
QString FromPath(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }
std::filesystem::path ToPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

// Follows the importer on the progress window: its stage and the file it
// is on in the status line, and the bar, which reading the sources moves
// through its first part, dividing the documents a step, writing the files
// the rest.
class CImportProgress {
 public:
  explicit CImportProgress(CJobRunner& runner) : m_runner(runner) {
    // Reading gets 600 thousandths of the bar, splitting 20 with its one unit, writing 380.
    // Reading and writing start with zero units, and Advance ignores them until Step has set the
    // importer's totals.
    m_runner.Plan({{600, 0}, {20, 1}, {380, 0}});
  }

  void Step(const corpus_import::ImportProgress& step) {
    using Stage = corpus_import::ImportProgress::Stage;
    // Maps the importer's stage to the index of the phase planned in the constructor.
    const size_t phase = step.stage == Stage::Reading ? 0 : step.stage == Stage::Splitting ? 1 : 2;
    ShowStage(step, phase);
    // Splitting keeps its single planned unit; the other phases take the importer's total on each
    // step.
    if (phase != 1) m_runner.SetUnits(phase, step.total);
    // The importer reports a running count, so only the growth since the last step is advanced:
    // done 2500 after 1800 advances 700. A count that stays the same or falls moves nothing.
    if (step.done > m_done[phase]) {
      m_runner.Advance(phase, step.done - m_done[phase]);
      m_done[phase] = step.done;
    }
  }

 private:
  // The status line: the stage, and the file it is on.
  void ShowStage(const corpus_import::ImportProgress& step, size_t phase) {
    using Stage = corpus_import::ImportProgress::Stage;
    // Only the file name, without its folder, goes into the status line.
    const QString file = step.file.empty() ? QString() : QFileInfo(QString::fromUtf8(step.file.data(),
                                                                                       static_cast<qsizetype>(step.file.size()))).fileName();
    // Nothing changes when the phase is the same and the file is the same or not given, so no
    // queued status update is posted.
    if (phase == m_phase && (file == m_file || file.isEmpty())) return;
    // Thousands of small files: the line changes every hundredth of them.
    const int64_t index = step.done / 1000;
    const int64_t files = std::max<int64_t>(step.total / 1000, 1);
    // Once a file has been shown during reading, the line waits for files/100 further files (at
    // least one): with 5000 files it changes at every 50th.
    if (phase == 0 && m_phase == 0 && !m_file.isEmpty() && index - m_shownIndex < std::max<int64_t>(files / 100, 1))
      return;
    m_shownIndex = index;
    m_phase = phase;
    m_file = file;
    QString status;
    switch (step.stage) {
      case Stage::Reading:
        // A thousand units for each source file.
        status = file.isEmpty() ? QStringLiteral("\u010Citanje izvora")
                                : QStringLiteral("\u010Citanje izvora: %1 (%2 od %3)")
                                      .arg(file)
                                      .arg(index + 1)
                                      .arg(files);
        break;
      case Stage::Splitting:
        status = QStringLiteral("Podjela dokumenata na skup za u\u010Denje i skup za testiranje");
        break;
      case Stage::Writing:
        status = QStringLiteral("Zapisivanje datoteke %1").arg(file);
        break;
    }
    // The runner posts the text to the view on the interface thread.
    m_runner.SetStatus(FromQt(status));
  }

  CJobRunner& m_runner;
  // The last running count seen for each phase, which is what the next step is measured against.
  int64_t m_done[3] = {0, 0, 0};
  size_t m_phase = 0;
  int64_t m_shownIndex = 0;
  QString m_file;
};

}  // namespace

// The runner is built on the services' progress view and message sink, with this dialog as the
// window it keeps from input. Every widget is parented to the dialog, so Qt deletes them with it.
CImportDialog::CImportDialog(const CUiServices& services, QWidget* parent)
    : QDialog(parent),
      m_services(services),
      m_runner(*services.progress, *services.messages, this),
      m_format(new QComboBox(this)),
      m_sources(new QListWidget(this)),
      m_output(new QLineEdit(this)),
      m_name(new QLineEdit(QStringLiteral("Korpus"), this)),
      m_testShare(new QDoubleSpinBox(this)),
      m_seed(new QSpinBox(this)),
      m_encoding(new QComboBox(this)),
      m_textColumn(new QLineEdit(QStringLiteral("text"), this)),
      m_labelColumn(new QLineEdit(QStringLiteral("label"), this)),
      m_labelSeparator(new QLineEdit(this)),
      m_splitColumn(new QLineEdit(this)),
      m_leaveOut(new QLineEdit(this)),
      m_report(new QPlainTextEdit(this)),
      m_import(new QPushButton(QStringLiteral("Uvezi"), this)),
      m_use(new QPushButton(QStringLiteral("Koristi kao vlastiti korpus"), this)) {
  setWindowTitle(QStringLiteral("Uvoz korpusa"));
  m_format->setObjectName(QStringLiteral("format"));
  setFont(DialogFont());
  // The item data holds the enum as an int; Options and OnFormatChanged cast it back.
  m_format->addItem(QStringLiteral("Mape (jedna mapa po kategoriji)"), int(SourceFormat::Folders));
  m_format->addItem(QStringLiteral("CSV (s retkom zaglavlja)"), int(SourceFormat::Csv));
  m_format->addItem(QStringLiteral("Reuters-21578 SGML (podjela ModApte)"), int(SourceFormat::ReutersSgml));
  m_format->addItem(QStringLiteral("SMART (.ALL i .REL)"), int(SourceFormat::Smart));
  m_encoding->addItem(QStringLiteral("UTF-8"), int(TextEncoding::Utf8));
  m_encoding->addItem(QStringLiteral("Windows-1250"), int(TextEncoding::Cp1250));
  m_encoding->addItem(QStringLiteral("ISO 8859-1"), int(TextEncoding::Latin1));
  // The test share runs from 0 to 0.95 in steps of 0.05 and starts at 0.3.
  m_testShare->setRange(0.0, 0.95);
  m_testShare->setSingleStep(0.05);
  m_testShare->setDecimals(2);
  m_testShare->setValue(0.3);
  // The seed is kept non-negative, so the cast to uint64_t in Options keeps its value.
  m_seed->setRange(0, 2147483647);
  m_seed->setValue(1);
  m_leaveOut->setPlaceholderText(QStringLiteral("npr. 12, 40, 41"));
  m_labelSeparator->setPlaceholderText(QStringLiteral("cijelo polje je jedna kategorija"));
  m_splitColumn->setPlaceholderText(QStringLiteral("prema udjelu i sjemenu"));
  // The output folder starts as the working directory and is also where each file picker opens.
  m_output->setText(QDir::toNativeSeparators(QDir::currentPath()));
  m_report->setReadOnly(true);
  m_report->setMinimumHeight(140);
  m_sources->setMinimumHeight(70);
  // Stays disabled until RunImport completes an import.
  m_use->setEnabled(false);

  auto* sourceButtons = new QVBoxLayout;
  auto* addFiles = new QPushButton(QStringLiteral("Dodaj datoteke..."), this);
  auto* addFolder = new QPushButton(QStringLiteral("Dodaj mapu..."), this);
  auto* remove = new QPushButton(QStringLiteral("Ukloni"), this);
  sourceButtons->addWidget(addFiles);
  sourceButtons->addWidget(addFolder);
  sourceButtons->addWidget(remove);
  sourceButtons->addStretch();
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(m_sources, 1);
  sourceRow->addLayout(sourceButtons);
  auto* outputRow = new QHBoxLayout;
  auto* pickOutput = new QPushButton(QStringLiteral("Odaberi..."), this);
  outputRow->addWidget(m_output, 1);
  outputRow->addWidget(pickOutput);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Oblik:"), m_format);
  form->addRow(QStringLiteral("Izvori:"), sourceRow);
  form->addRow(QStringLiteral("Izlazna mapa:"), outputRow);
  form->addRow(QStringLiteral("Naziv:"), m_name);

  auto* options = new QGroupBox(QStringLiteral("Mogu\u0107nosti"), this);
  auto* grid = new QGridLayout(options);
  // Puts each label in an even grid column and its field in the odd column after it: logical
  // column 1 uses grid columns 2 and 3.
  const auto add = [&](int row, int column, const QString& label, QWidget* field) {
    grid->addWidget(new QLabel(label, options), row, column * 2);
    grid->addWidget(field, row, column * 2 + 1);
  };
  add(0, 0, QStringLiteral("Udio za testiranje:"), m_testShare);
  add(0, 1, QStringLiteral("Sjeme:"), m_seed);
  add(1, 0, QStringLiteral("Kodiranje:"), m_encoding);
  add(1, 1, QStringLiteral("Izostavi dokumente:"), m_leaveOut);
  add(2, 0, QStringLiteral("CSV stupac teksta:"), m_textColumn);
  add(2, 1, QStringLiteral("CSV stupac kategorije:"), m_labelColumn);
  add(3, 0, QStringLiteral("Razdjelnik kategorija:"), m_labelSeparator);
  add(3, 1, QStringLiteral("Stupac podjele:"), m_splitColumn);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(m_import, QDialogButtonBox::ActionRole);
  // The AcceptRole button has its own clicked handler (below), which sets m_useAsOwn before
  // accepting.
  buttons->addButton(m_use, QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Zatvori"), QDialogButtonBox::RejectRole);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(options);
  layout->addWidget(new QLabel(QStringLiteral("U\u010Dinjeno:"), this));
  layout->addWidget(m_report, 1);
  layout->addWidget(buttons);
  resize(620, 560);

  connect(addFiles, &QPushButton::clicked, this, &CImportDialog::OnAddFiles);
  connect(addFolder, &QPushButton::clicked, this, &CImportDialog::OnAddFolder);
  // Deleting a QListWidgetItem also removes it from its list.
  connect(remove, &QPushButton::clicked, this, [this] { qDeleteAll(m_sources->selectedItems()); });
  connect(pickOutput, &QPushButton::clicked, this, &CImportDialog::OnPickOutput);
  connect(m_format, qOverload<int>(&QComboBox::currentIndexChanged), this, &CImportDialog::OnFormatChanged);
  connect(m_import, &QPushButton::clicked, this, &CImportDialog::RunImport);
  connect(m_use, &QPushButton::clicked, this, [this] {
    m_useAsOwn = true;
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Sets the enabled controls for the first format, folders.
  OnFormatChanged();
}

CImportDialog::~CImportDialog() = default;

void CImportDialog::OnFormatChanged() {
  const auto format = static_cast<SourceFormat>(m_format->currentData().toInt());
  const bool csv = format == SourceFormat::Csv;
  // Reuters-21578 splits itself (ModApte) and is always Latin-1.
  const bool splitsItself = format == SourceFormat::ReutersSgml;
  // The column and separator fields mean something only for CSV.
  for (QWidget* field : {static_cast<QWidget*>(m_textColumn), static_cast<QWidget*>(m_labelColumn),
                         static_cast<QWidget*>(m_labelSeparator), static_cast<QWidget*>(m_splitColumn)})
    field->setEnabled(csv);
  // The fields are only disabled; Options still reads their values for every format.
  m_testShare->setEnabled(!splitsItself);
  m_seed->setEnabled(!splitsItself);
  m_encoding->setEnabled(!splitsItself);
}

void CImportDialog::AddSources(const QStringList& paths) {
  // A cancelled picker gives an empty name, which is skipped. Sources are stored absolute with
  // native separators, and Options converts them back.
  for (const QString& path : paths)
    if (!path.isEmpty()) m_sources->addItem(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

void CImportDialog::SetOutputFolder(const QString& folder) {
  // An empty folder (a cancelled picker) leaves the current folder as it is.
  if (!folder.isEmpty()) m_output->setText(QDir::toNativeSeparators(QDir(folder).absolutePath()));
}

void CImportDialog::OnAddFiles() {
  AddSources(QFileDialog::getOpenFileNames(this, QStringLiteral("Izvorne datoteke"), m_output->text()));
}

void CImportDialog::OnAddFolder() {
  AddSources({QFileDialog::getExistingDirectory(this, QStringLiteral("Izvorna mapa"), m_output->text())});
}

void CImportDialog::OnPickOutput() {
  SetOutputFolder(QFileDialog::getExistingDirectory(this, QStringLiteral("Izlazna mapa"), m_output->text()));
}

std::optional<ImportOptions> CImportDialog::Options() {
  ImportOptions options;
  options.format = static_cast<SourceFormat>(m_format->currentData().toInt());
  // Each listed source goes back to '/' separators before becoming a path.
  for (int i = 0; i < m_sources->count(); ++i) options.sources.push_back(ToPath(QDir::fromNativeSeparators(m_sources->item(i)->text())));
  options.outputDir = ToPath(QDir::fromNativeSeparators(m_output->text().trimmed()));
  options.name = m_name->text().trimmed().toStdString();
  options.encoding = static_cast<TextEncoding>(m_encoding->currentData().toInt());
  options.testShare = m_testShare->value();
  options.seed = static_cast<uint64_t>(m_seed->value());
  options.textColumn = m_textColumn->text().toStdString();
  options.labelColumn = m_labelColumn->text().toStdString();
  options.labelSeparator = m_labelSeparator->text().toStdString();
  options.splitColumn = m_splitColumn->text().trimmed().toStdString();
  // Numbers may be separated by commas, semicolons or white space: "12, 40;41" gives 12, 40 and
  // 41. The first token that is not an int shows a message and returns nothing, so no partial list
  // is ever returned.
  const QStringList numbers = m_leaveOut->text().split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
  for (const QString& number : numbers) {
    bool ok = false;
    const int value = number.toInt(&ok);
    if (!ok) {
      m_services.messages->ShowMessage(
          FromQt(QStringLiteral("\"%1\" nije broj dokumenta (Izostavi dokumente).").arg(number)));
      return std::nullopt;
    }
    options.leaveOut.push_back(value);
  }
  return options;
}

bool CImportDialog::RunImport() {
  // A second click while an import runs does nothing.
  if (m_runner.Busy()) return false;
  const auto options = Options();
  if (!options) return false;
  ImportResult result;
  bool ended = false;  // false when the import ran out of memory (the runner said so)
  // The progress window above the dialog keeps it from input meanwhile.
  m_runner.Run([&] {
    // Runs on the worker: opening the view and Refresh each post queued calls to the interface
    // thread.
    IProgressSink& progress = m_runner.Progress();
    progress.Open();
    progress.SetTexts("Uvoz korpusa", "Uvoz korpusa u tijeku", "Napredak:", "\xC8itanje izvora");
    progress.Refresh();
    // Lives on the worker for this one import, so its counts start from zero every time.
    CImportProgress follow(m_runner);
    // Returning false asks the importer to stop once "Prekini" has set the runner's stop flag.
    result = corpus_import::ImportCorpus(*options, [&](const corpus_import::ImportProgress& step) {
      follow.Step(step);
      return !m_runner.StopRequested();
    });
    // Reached only when ImportCorpus returned; a std::bad_alloc unwinds past it to the runner.
    ended = true;
  });
  // The runner has already closed the view and told the user about the memory; result was never
  // filled.
  if (!ended) return false;
  ShowResult(result);
  if (!result.ok) {
    // A cancelled import is reported only in the pane, not in a message box.
    if (!result.cancelled) m_services.messages->ShowMessage(FromQt(QString::fromStdString(result.error)));
    return false;
  }
  // Each successful import replaces the previous pair; the name is read again from the edit.
  m_imported = SImported{FromPath(result.training.path), FromPath(result.test.path), m_name->text().trimmed()};
  m_use->setEnabled(true);
  return true;
}

void CImportDialog::ShowResult(const ImportResult& result) {
  QStringList lines;
  if (result.cancelled) {
    lines << QStringLiteral("Uvoz je prekinut; nijedna datoteka nije zapisana.");
  } else if (!result.ok) {
    lines << QStringLiteral("Uvoz nije uspio: %1").arg(QString::fromStdString(result.error));
  } else {
    for (const auto* file : {&result.training, &result.test})
      lines << QStringLiteral("%1: %2 dokumenata, %3 kategorija")
                   .arg(QDir::toNativeSeparators(FromPath(file->path)))
                   .arg(file->documents)
                   .arg(file->categories);
  }
  std::map<corpus_import::SkipReason, int> byReason;
  for (const auto& skipped : result.skipped) ++byReason[skipped.reason];
  // With 250 skipped documents the pane lists the first 200 and then "... i još 50".
  lines << QStringLiteral("Presko\u010Deno: %1").arg(result.skipped.size());
  const int listed = std::min<int>(kListedSkips, static_cast<int>(result.skipped.size()));
  for (int i = 0; i < listed; ++i)
    lines << QStringLiteral("  ") + QString::fromStdString(corpus_import::Describe(result.skipped[static_cast<size_t>(i)]));
  if (listed < static_cast<int>(result.skipped.size()))
    lines << QStringLiteral("  ... i jo\u0161 %1").arg(static_cast<int>(result.skipped.size()) - listed);
  // Counts of characters the importer replaced with "?" or dropped, as it reported them.
  lines << QStringLiteral("Zamijenjenih znakova (\"?\"): %1").arg(result.replacedCharacters);
  lines << QStringLiteral("Izostavljenih znakova: %1").arg(result.droppedCharacters);
  m_report->setPlainText(lines.join(QLatin1Char('\n')));
}

QString CImportDialog::Report() const { return m_report->toPlainText(); }

void CImportDialog::done(int result) {
  // accept, reject and Escape all end here, so while the runner is busy the dialog stays open
  // until the job has stopped.
  if (m_runner.Busy()) return;  // stop the import first
  QDialog::done(result);
}
