/*
 * Loads a model file as a job that can be stopped, then shows the loaded model in a dialog that
 * classifies typed text or chosen files. LoadModelAsJob reads the file in blocks inside
 * CJobRunner::Run and decodes it with DecodeModel. It reports a read failure, a decode failure or
 * a partial model through the message sink only after the job has returned. The constructor lays
 * out a grid of facts, copies each one into m_facts, and builds two tabs. ClassifyText scores the
 * text box directly on the interface thread, while ClassifyFiles scores each file inside the
 * runner and passes the collected results to ShowFileResults. ClassifyText, OnChooseFiles,
 * ClassifyFiles and done each return early while the runner is busy.
 */
#include "ui/model_window.h"

#include <QByteArrayView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "bayes/bayes_model.h"
#include "engine/corpus.h"
#include "engine/sinks.h"
#include "fileio/safe_input.h"
#include "knn/knn_model.h"
#include "model/model_file.h"
#include "model/sha256.h"
#include "settings/codepage.h"
#include "sound/sound_classifier.h"
#include "ui/qt_text.h"

namespace {

// The file is read in blocks of this size, one step of the bar each.
constexpr size_t kReadBlock = size_t{1} << 20;

// Returns the absolute path with the platform's native separators; this is how a file is named in
// the messages, tooltips and facts.
QString Shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// Builds the value label of a fact. It can be selected with the mouse, so values such as the
// SHA-256 can be copied, and it wraps, so a long path does not widen the dialog.
QLabel* FactLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The job writes its results only into the locals failure and load, which are examined after Run
// returns, so the messages are shown outside the job. shown names the file to the user, while file
// is the encoded name that is actually opened.
std::unique_ptr<CTrainedModel> LoadModelAsJob(const QString& path, CJobRunner& runner, IMessageSink& messages) {
  const std::string shown = FromQt(Shown(path));
  // QFile::encodeName gives the bytes the file system expects, so names with non-ASCII letters
  // still open.
  const std::string file = QFile::encodeName(path).toStdString();
  const std::string process = FromQt(QStringLiteral("Učitavanje modela %1 u tijeku").arg(QFileInfo(path).fileName()));
  SInputText failure;
  SModelLoad load;
  const bool completed = runner.Run([&] {
    IProgressSink& progress = runner.Progress();
    progress.Open();
    progress.SetTexts(FromQt(QStringLiteral("Učitavanje modela")), process, "Napredak:",
                      FromQt(QStringLiteral("Čitanje datoteke")));
    progress.Refresh();
    // Opening is capped at kMaxModelBytes. On a refusal the error, system error and limit are
    // kept, so UnreadableFileMessage can explain it once the job is over.
    CInputFile input = CInputFile::Open(file, kMaxModelBytes);
    if (!input.IsOpen()) {
      failure.error = input.Error();
      failure.sysError = input.SysError();
      failure.limit = input.Limit();
      return;
    }
    // Reading takes most of the bar, checking and decoding the rest.
    runner.Plan({{800, static_cast<int64_t>(input.Size() / kReadBlock) + 1}, {200, 1}});
    std::string bytes;
    // Reserving the full size up front avoids repeated reallocation while blocks are appended.
    bytes.reserve(static_cast<size_t>(input.Size()));
    std::vector<char> block(kReadBlock);
    for (;;) {
      // A stop request is honoured between blocks; the bytes read so far are discarded along with
      // the lambda's locals.
      if (runner.StopRequested()) return;
      const int64_t got = input.Read(block.data(), block.size());
      // A negative count is a read error and is recorded the same way as a failed open.
      if (got < 0) {
        failure.error = input.Error();
        failure.sysError = input.SysError();
        failure.limit = input.Limit();
        return;
      }
      // A read of zero bytes marks the end of the file.
      if (got == 0) break;
      bytes.append(block.data(), static_cast<size_t>(got));
      runner.Advance(0);
    }
    runner.SetStatus(FromQt(QStringLiteral("Provjera i priprema modela")));
    // The whole file is decoded in one call, after all of it is in memory.
    load = DecodeModel(bytes);
    runner.Advance(1);
  });
  if (!completed) return nullptr;  // stopped, or out of memory (the runner said so)
  // This is checked before load, because load is never assigned when reading failed.
  if (failure.error != EInputError::None) {
    messages.ShowMessage(UnreadableFileMessage(shown, failure));
    return nullptr;
  }
  if (!load.Ok()) {
    messages.ShowMessage(ModelErrorMessage(shown, load));
    return nullptr;
  }
  // A model that decoded correctly is still refused when it covers only part of a training file;
  // the message points to the merge command.
  if (load.model->info.partial) {
    messages.ShowMessage(FromQt(QStringLiteral("Model %1 je djelomičan (brojevi riječi jednog dijela datoteke za "
                                               "učenje); dijelove spojite naredbom sortilo-cli merge.")
                                    .arg(Shown(path))));
    return nullptr;
  }
  return std::move(load.model);
}

std::string DocumentText(std::string_view bytes) {
  // Qt validates the raw bytes in place. Plain ASCII is valid UTF-8 too, so it also takes the
  // conversion branch.
  if (QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8()) return cp1250::FromUtf8(bytes);
  return std::string(bytes);
}

// The window takes ownership of the model. Its runner reports through the services' progress and
// message sinks and is parented to this window.
CModelWindow::CModelWindow(std::unique_ptr<CTrainedModel> model, const QString& path, const CUiServices& services,
                           QWidget* parent)
    : QDialog(parent), m_model(std::move(model)), m_services(services), m_runner(*services.progress, *services.messages, this) {
  setObjectName(QStringLiteral("ModelWindow"));
  setWindowTitle(QStringLiteral("Model %1").arg(QFileInfo(path).fileName()));
  // Maximize and close buttons plus a size grip let the user enlarge the tables.
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  const SModelInfo& info = m_model->info;
  // A fixed Croatian locale groups the digits of sizes and counts the same way whatever the system
  // locale is.
  const QLocale locale(QLocale::Croatian, QLocale::Croatia);

  // What the model is, in two columns of facts; long ones across both.
  auto* facts = new QGroupBox(QStringLiteral("Što je model"), this);
  facts->setObjectName(QStringLiteral("facts"));
  auto* grid = new QGridLayout(facts);
  // Columns 1 and 3 hold values and share the extra width; the label columns 0 and 2 keep their
  // natural width.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  int row = 0;
  int column = 0;
  // Facts fill a left slot (column 0) and then a right slot (column 2). A wide fact starts a new
  // row if the left slot is taken, spans three columns and ends its row. For example, after the
  // wide model-file fact on row 0, the algorithm goes to row 1 column 0, the variant to row 1
  // column 2, and the corpus to row 2 column 0.
  const auto add = [&](const QString& label, const QString& value, bool wide = false) {
    m_facts << label + QStringLiteral(": ") + value;
    if (wide && column != 0) {
      ++row;
      column = 0;
    }
    grid->addWidget(new QLabel(label + QLatin1Char(':'), facts), row, column, Qt::AlignTop);
    grid->addWidget(FactLabel(value, facts), row, column + 1, 1, wide ? 3 : 1);
    if (wide || column == 2) {
      ++row;
      column = 0;
    } else {
      column = 2;
    }
  };
  add(QStringLiteral("Datoteka modela"), Shown(path), true);
  add(QStringLiteral("Algoritam"), ToQt(AlgorithmName(info.algorithm)));
  add(QStringLiteral("Inačica"),
      ToQt(VariantName(info.variant)) + (info.merged ? QStringLiteral(" (spojeni dijelovi)") : QString()));
  add(QStringLiteral("Korpus"), ToQt(info.corpusName));
  add(QStringLiteral("Datoteka za učenje"), QFile::decodeName(QByteArray::fromStdString(info.trainingFile)));
  add(QStringLiteral("Veličina datoteke"), QStringLiteral("%1 B").arg(locale.toString(qulonglong{info.trainingBytes})));
  add(QStringLiteral("Zapisa u datoteci"), locale.toString(info.records));
  add(QStringLiteral("SHA-256 datoteke"), QString::fromLatin1(CSha256::Hex(info.trainingSha256).c_str()), true);
  QString date = QString::fromLatin1(info.date.c_str());
  // A 20-character stamp ending in Z is shown as characters 0–9, a space, characters 11–18 and "
  // UTC". The separator at position 10 and the Z are dropped, and any other form is shown
  // unchanged.
  if (date.size() == 20 && date.endsWith(QLatin1Char('Z')))
    date = date.left(10) + QLatin1Char(' ') + date.mid(11, 8) + QStringLiteral(" UTC");
  add(QStringLiteral("Naučen"), date);
  add(QStringLiteral("Program"), QStringLiteral("Sortilo %1").arg(QString::fromLatin1(info.programVersion.c_str())));
  // The word rule shows either the number of stop words kept in the model or the minimum word
  // length, depending on useStopWords.
  QString words = info.useStopWords ? QStringLiteral("bez stop riječi (u modelu ih je %1)").arg(info.stopWords.size())
                                    : QStringLiteral("dulje od %1 znakova").arg(info.minWordLength);
  if (m_model->sound) words += QStringLiteral("; ") + ToQt(WordRuleTitle(m_model->sound->Chosen().words));
  add(QStringLiteral("Riječi"), words);
  add(QStringLiteral("Najmanje pojavljivanja riječi"), QString::number(info.minOccurrences));
  // The count comes from whichever model part is set. If several are set, the later check wins
  // (sound, then knn, then bayes); if none is set, the count stays 0.
  size_t categories = 0;
  if (m_model->bayes) categories = m_model->bayes->m_Categories.m_lstCategories.size();
  if (m_model->knn) categories = m_model->knn->m_Categories.m_lstCategories.size();
  if (m_model->sound) categories = m_model->sound->Vocabulary().Categories().size();
  add(QStringLiteral("Broj kategorija"), QString::number(categories));
  // k is only listed for the Knn algorithm.
  if (info.algorithm == EModelAlgorithm::Knn) add(QStringLiteral("k"), QString::number(info.k));
  if (const CSoundClassifier* sound = m_model->sound.get()) {
    add(QStringLiteral("Postavke"), ToQt(sound->Choice()), true);
    add(QStringLiteral("Odluka"), ToQt(sound->DecisionText()), true);
    // The cross-validation row appears only for a positive F1, so a value of 0 hides it.
    if (sound->CrossValidatedF1() > 0.0)
      add(QStringLiteral("Mikro F1 unakrsne provjere"), QString::number(sound->CrossValidatedF1(), 'f', 4), true);
  }

  // The text.
  auto* textPage = new QWidget(this);
  auto* textLayout = new QVBoxLayout(textPage);
  textLayout->addWidget(new QLabel(QStringLiteral("Upišite ili zalijepite tekst dokumenta:"), textPage));
  m_text = new QPlainTextEdit(textPage);
  m_text->setObjectName(QStringLiteral("text"));
  textLayout->addWidget(m_text, 2);
  auto* textRow = new QHBoxLayout;
  m_decision = new QLabel(textPage);
  m_decision->setObjectName(QStringLiteral("decision"));
  m_decision->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_decision->setWordWrap(true);
  auto* classify = new QPushButton(QStringLiteral("Klasificiraj"), textPage);
  classify->setObjectName(QStringLiteral("classify"));
  connect(classify, &QPushButton::clicked, this, &CModelWindow::ClassifyText);
  textRow->addWidget(m_decision, 1);
  textRow->addWidget(classify, 0, Qt::AlignTop);
  textLayout->addLayout(textRow);
  // The score header depends on the model: sound classifiers are checked first, then vote-scored
  // models, then all others. Both tables use it, and the files table shows it in lower case.
  const QString scoreColumn = m_model->sound          ? QStringLiteral("Ocjena poboljšane inačice")
                              : m_model->ScoresAreVotes() ? QStringLiteral("Glasova")
                                                          : QStringLiteral("Umnožak vjerojatnosti");
  m_ranked = new QTableWidget(0, 2, textPage);
  m_ranked->setObjectName(QStringLiteral("ranked"));
  m_ranked->setHorizontalHeaderLabels({QStringLiteral("Kategorija"), scoreColumn});
  m_ranked->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  m_ranked->verticalHeader()->setVisible(false);
  m_ranked->setEditTriggers(QAbstractItemView::NoEditTriggers);
  textLayout->addWidget(m_ranked, 3);

  // The files.
  auto* filesPage = new QWidget(this);
  auto* filesLayout = new QVBoxLayout(filesPage);
  auto* filesRow = new QHBoxLayout;
  auto* choose = new QPushButton(QStringLiteral("Odaberi datoteke..."), filesPage);
  choose->setObjectName(QStringLiteral("chooseFiles"));
  connect(choose, &QPushButton::clicked, this, &CModelWindow::OnChooseFiles);
  m_filesStatus = new QLabel(QStringLiteral("Svaka datoteka je jedan dokument (UTF-8 ili kodna stranica 1250)."),
                             filesPage);
  m_filesStatus->setObjectName(QStringLiteral("filesStatus"));
  m_filesStatus->setWordWrap(true);
  filesRow->addWidget(choose, 0, Qt::AlignTop);
  filesRow->addWidget(m_filesStatus, 1);
  filesLayout->addLayout(filesRow);
  m_files = new QTableWidget(0, 3, filesPage);
  m_files->setObjectName(QStringLiteral("files"));
  m_files->setHorizontalHeaderLabels({QStringLiteral("Datoteka"), QStringLiteral("Odluka"),
                                      QStringLiteral("Najbolje kategorije (%1)").arg(scoreColumn.toLower())});
  // The name and decision columns start at 220 and 160 pixels and can be resized by the user; the
  // best-categories column takes the rest.
  m_files->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  m_files->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
  m_files->horizontalHeader()->setStretchLastSection(true);
  m_files->setColumnWidth(0, 220);
  m_files->setColumnWidth(1, 160);
  m_files->verticalHeader()->setVisible(false);
  m_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
  filesLayout->addWidget(m_files, 1);

  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("tabs"));
  m_tabs->addTab(textPage, QStringLiteral("Tekst"));
  m_tabs->addTab(filesPage, QStringLiteral("Datoteke"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zatvori"));
  buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("close"));
  // Qt's reject goes through done, so closing with the button or Escape is refused while a job
  // runs.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(facts);
  layout->addWidget(m_tabs, 1);
  layout->addWidget(buttons);

  // The preferred size is shrunk to the available screen area minus a margin. For example,
  // 1366×728 available gives min(900, 1326) × min(680, 668) = 900×668.
  QSize size(900, 680);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  resize(size);
}

CModelWindow::~CModelWindow() = default;

QString CModelWindow::ScoreText(double score) const {
  // Votes are shown as whole numbers. Probability products get six significant digits in 'g' form,
  // which switches to an exponent for very small values.
  return m_model->ScoresAreVotes() ? QString::number(score, 'f', 0) : QString::number(score, 'g', 6);
}

void CModelWindow::ClassifyText() {
  // A single text is scored synchronously. It is skipped while a file job, which uses the same
  // model, is running.
  if (m_runner.Busy()) return;
  // One document: milliseconds, so on the interface thread.
  const SDocumentScores scores = m_model->Score(FromQt(m_text->toPlainText()));
  QString decision = QStringLiteral("Odluka: ") +
                     (scores.decision.empty() ? QStringLiteral("(nije odlučeno)") : ToQt(scores.decision));
  // The first note is for text where no word passes the word rules; the second is for text whose
  // passing words are all unknown to the model.
  if (scores.acceptedWords == 0)
    decision += QStringLiteral("\nNijedna riječ teksta nije prošla pravila za riječi, pa odluka ne ovisi o tekstu.");
  else if (scores.knownWords == 0)
    decision += QStringLiteral("\nNijedna riječ teksta koja je prošla pravila nije u naučenom rječniku, pa odluka "
                               "ne ovisi o tekstu.");
  m_decision->setText(decision);
  // At most kShownText rows are shown. setRowCount also drops the extra rows left from an earlier,
  // longer result.
  const int shown = std::min(kShownText, static_cast<int>(scores.ranked.size()));
  m_ranked->setRowCount(shown);
  for (int i = 0; i < shown; ++i) {
    const SCategoryScore& entry = scores.ranked[static_cast<size_t>(i)];
    m_ranked->setItem(i, 0, new QTableWidgetItem(ToQt(entry.category)));
    auto* item = new QTableWidgetItem(ScoreText(entry.score));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ranked->setItem(i, 1, item);
  }
}

QString CModelWindow::Decision() const { return m_decision->text(); }

// Reads the table back. This relies on ClassifyText having set both items in each row.
QStringList CModelWindow::Ranked() const {
  QStringList rows;
  for (int i = 0; i < m_ranked->rowCount(); ++i)
    rows << m_ranked->item(i, 0)->text() + QLatin1Char(' ') + m_ranked->item(i, 1)->text();
  return rows;
}

void CModelWindow::OnChooseFiles() {
  if (m_runner.Busy()) return;
  const QStringList paths = QFileDialog::getOpenFileNames(this, QStringLiteral("Datoteke za klasifikaciju"), QString(),
                                                          QStringLiteral("Tekstne datoteke (*.txt);;Sve datoteke (*)"));
  // A cancelled file dialog returns an empty list, and then nothing happens.
  if (!paths.isEmpty()) ClassifyFiles(paths);
}

bool CModelWindow::ClassifyFiles(const QStringList& paths) {
  if (m_runner.Busy() || paths.isEmpty()) return false;
  // Results are created up front with their paths, so the job only fills them in. done counts the
  // files finished, so a stop can cut the list down to those.
  std::vector<SFileResult> results(static_cast<size_t>(paths.size()));
  for (qsizetype i = 0; i < paths.size(); ++i) results[static_cast<size_t>(i)].path = paths[i];
  size_t done = 0;
  const bool completed = m_runner.Run([&] {
    IProgressSink& progress = m_runner.Progress();
    progress.Open();
    progress.SetTexts(FromQt(QStringLiteral("Klasifikacija modelom")),
                      FromQt(QStringLiteral("Klasifikacija datoteka u tijeku")), "Napredak:", "");
    progress.Refresh();
    m_runner.Plan({{1000, static_cast<int64_t>(results.size())}});
    for (SFileResult& result : results) {
      // A stop request is checked before each file, so the file in progress is always finished.
      if (m_runner.StopRequested()) return;
      m_runner.SetStatus(FromQt(QStringLiteral("Datoteka %1 od %2: %3")
                                    .arg(done + 1)
                                    .arg(results.size())
                                    .arg(QFileInfo(result.path).fileName())));
      // Each file is capped at kMaxCorpusBytes. A failure is kept as the message text and shown in
      // the table instead of a decision.
      const SInputText input = ReadInputFile(QFile::encodeName(result.path).toStdString(), kMaxCorpusBytes);
      if (input.Ok()) {
        // The text is converted to code page 1250 first, so UTF-8 and 1250 files are scored alike.
        result.scores = m_model->Score(DocumentText(input.text));
        result.read = true;
      } else {
        result.failure = ToQt(UnreadableFileMessage(FromQt(Shown(result.path)), input));
      }
      ++done;
      m_runner.Advance(0);
    }
  });
  // Only processed files keep a row; for example, stopping after 3 of 10 files leaves 3 rows.
  results.resize(done);
  ShowFileResults(results, !completed);
  return completed;
}

void CModelWindow::ShowFileResults(const std::vector<SFileResult>& results, bool stopped) {
  // Each call replaces all rows. An unread file gets a dark red decision cell, and its failure
  // text appears in the third column and in its tooltip.
  m_files->setRowCount(static_cast<int>(results.size()));
  int unread = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const SFileResult& result = results[i];
    const int row = static_cast<int>(i);
    auto* name = new QTableWidgetItem(QFileInfo(result.path).fileName());
    name->setToolTip(Shown(result.path));
    m_files->setItem(row, 0, name);
    if (!result.read) {
      ++unread;
      auto* decision = new QTableWidgetItem(QStringLiteral("nije pročitana"));
      decision->setForeground(Qt::darkRed);
      m_files->setItem(row, 1, decision);
      m_files->setItem(row, 2, new QTableWidgetItem(result.failure));
      m_files->item(row, 2)->setToolTip(result.failure);
      continue;
    }
    m_files->setItem(row, 1, new QTableWidgetItem(result.scores.decision.empty() ? QStringLiteral("(nije odlučeno)")
                                                                                  : ToQt(result.scores.decision)));
    QStringList best;
    // At most kShownFiles categories are shown, joined with "; " in ranked order.
    const size_t shown = std::min(static_cast<size_t>(kShownFiles), result.scores.ranked.size());
    for (size_t k = 0; k < shown; ++k)
      best << ToQt(result.scores.ranked[k].category) + QLatin1Char(' ') + ScoreText(result.scores.ranked[k].score);
    m_files->setItem(row, 2, new QTableWidgetItem(best.join(QStringLiteral("; "))));
  }
  // The classified count is the row count minus the unread files; for example, 7 rows with 2
  // unread report 5 classified and 2 unread.
  QString status = QStringLiteral("Klasificirano: %1").arg(static_cast<int>(results.size()) - unread);
  if (unread > 0) status += QStringLiteral("; nije pročitano: %1").arg(unread);
  if (stopped) status += QStringLiteral("; prekinuto prije kraja");
  m_filesStatus->setText(status + QLatin1Char('.'));
}

// This relies on ShowFileResults setting all three items in every row.
QStringList CModelWindow::FileRows() const {
  QStringList rows;
  for (int i = 0; i < m_files->rowCount(); ++i)
    rows << m_files->item(i, 0)->text() + QLatin1Char('\t') + m_files->item(i, 1)->text() + QLatin1Char('\t') +
                m_files->item(i, 2)->text();
  return rows;
}

QString CModelWindow::FilesStatus() const { return m_filesStatus->text(); }

void CModelWindow::done(int result) {
  // A close request of any kind is ignored while the runner is busy, so the model and the tables
  // outlive the job.
  if (m_runner.Busy()) return;
  QDialog::done(result);
}
