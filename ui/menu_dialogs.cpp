#include "ui/menu_dialogs.h"

#include <QCloseEvent>
#include <QPushButton>

#include "settings/postavke.h"
#include "ui/analysis_dialogs.h"
#include "ui/corpus_choice.h"
#include "ui/dialog_units.h"
#include "ui/pass_jobs.h"
#include "ui_bayes_menu_dialog.h"
#include "ui_knn_menu_dialog.h"

namespace {

// Shares of the bar, in thousandths: reading the records, the stages after
// them, writing the file.
constexpr int kRecordsShare = 700;
constexpr int kStagesShare = 50;
constexpr int kWriteShare = 250;

}  // namespace

CAlgorithmMenuDialog::CAlgorithmMenuDialog(const CPostavke& settings, const CUiServices& services)
    : m_runner(*services.progress, *services.messages),
      m_engine(m_runner.Progress(), m_runner.Messages()),
      m_pSettings(&settings),
      m_services(services) {
  m_runner.SetRecordCount([this] { return static_cast<int64_t>(m_engine.RecordsInLastFile()); });
}

CAlgorithmMenuDialog::~CAlgorithmMenuDialog() = default;

QPushButton* CAlgorithmMenuDialog::Button(const char* name) const {
  return findChild<QPushButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void CAlgorithmMenuDialog::Initialise() {
  m_engine.m_pPostavke = m_pSettings;
  m_pResults.reset();
  // The corpus folder holds the named corpora and a relative stop-word file.
  if (m_services.corpus != nullptr) {
    m_engine.SetCorpusFolder(m_services.corpus->EngineFolder());
    m_engine.SetOwnCorpus(m_services.corpus->EngineOwnCorpus());
  }
  // Every opening loads the stop words, whatever the parser rule; a missing
  // file is reported before the menu shows and the menu opens all the same.
  m_engine.LoadStopWords();
  Button("IDC_1073")->setEnabled(false);
  Button("IDC_1074")->setEnabled(false);
  Button("IDC_1075")->setEnabled(false);
  connect(Button("IDC_1072"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnTrain);
  connect(Button("IDC_1073"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnShowLearned);
  connect(Button("IDC_1074"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnClassify);
  connect(Button("IDC_1075"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnShowResults);
  connect(Button("IDOK"), &QPushButton::clicked, this, &QDialog::accept);
}

bool CAlgorithmMenuDialog::RunJob(const std::function<void()>& job) {
  // The dialog takes no input while the job runs; its buttons keep their
  // own states for afterwards.
  setEnabled(false);
  const bool completed = m_runner.Run(job);
  setEnabled(true);
  return completed;
}

void CAlgorithmMenuDialog::OnTrain() {
  if (Busy()) return;
  const Switches switches = GetSwitches();
  BeginTraining();
  bool trained = false;
  RunJob([&] {
    // The engine counts the records before it reads them (RecordCount).
    if (switches.writeLearned)
      m_runner.Plan({{kRecordsShare, 0}, {kStagesShare, TrainingStages()}, {kWriteShare, 1}});
    else
      m_runner.Plan({{kRecordsShare + kWriteShare, 0}, {kStagesShare, TrainingStages()}});
    Train();
    if (m_engine.CorpusWasMissing() || m_engine.PassWasStopped() || m_runner.StopRequested()) return;
    // The file is written before the dialog is shown.
    if (switches.writeLearned && !WriteLearned()) return;
    trained = true;
  });
  EndTraining(trained);
  if (!trained) return;
  if (switches.showLearned) ShowLearned();
  Button("IDC_1073")->setEnabled(true);
  Button("IDC_1074")->setEnabled(true);
}

void CAlgorithmMenuDialog::OnShowLearned() { ShowLearned(); }

void CAlgorithmMenuDialog::OnClassify() {
  if (Busy()) return;
  const Switches switches = GetSwitches();
  std::unique_ptr<CClassificationResults> results;
  RunJob([&] {
    if (switches.writeResults)
      m_runner.Plan({{950, 0}, {0, 0}, {50, 1}});
    else
      m_runner.Plan({{1000, 0}});
    auto classified = Classify();
    if (m_engine.CorpusWasMissing() || m_engine.PassWasStopped() || m_runner.StopRequested()) return;
    if (switches.writeResults && classified) {
      // "Zapisivanje datoteke %s u tijeku"
      m_runner.SetStatus(std::string("Zapisivanje datoteke ") + CClassificationResults::kResultsFile + " u tijeku");
      classified->WriteResultsFile(m_runner.Messages());
      m_runner.Advance(2);
    }
    results = std::move(classified);
  });
  if (!results) return;  // the earlier result set stays
  m_pResults = std::move(results);
  if (switches.showResults) m_services.viewer->ShowResults(*m_pResults);
  Button("IDC_1075")->setEnabled(true);
}

void CAlgorithmMenuDialog::OnShowResults() {
  if (m_pResults) m_services.viewer->ShowResults(*m_pResults);
}

void CAlgorithmMenuDialog::done(int result) {
  if (Busy()) return;  // a pass is running: stop it first
  m_pResults.reset();
  QDialog::done(result);
}

void CAlgorithmMenuDialog::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

namespace {

// "Zapisivanje datoteke %s u tijeku"
std::string WritingStatus(const char* fileName) {
  return std::string("Zapisivanje datoteke ") + fileName + " u tijeku";
}

}  // namespace

CBayesMenuDialog::CBayesMenuDialog(const CPostavke& settings, const CUiServices& services)
    : CAlgorithmMenuDialog(settings, services),
      m_model(std::make_unique<CBayesModel>()),
      m_ui(std::make_unique<Ui::BayesMenuDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, true);
  ApplyDialogTemplate(*this, {258, 217});
  m_engine.m_pBayesModel = m_model.get();
  Initialise();
}

CBayesMenuDialog::~CBayesMenuDialog() = default;

CAlgorithmMenuDialog::Switches CBayesMenuDialog::GetSwitches() const {
  return {m_pSettings->m_bNbWriteLearnedDiag, m_pSettings->m_bNbShowLearned, m_pSettings->m_bNbWriteResultsDiag,
          m_pSettings->m_bNbShowResults};
}

void CBayesMenuDialog::BeginTraining() {
  // Every training starts from an empty model; what it does not set stays
  // as the last training left it (the corpus name of a pass that found no
  // file, the time of an untimed pass).
  m_training = std::make_unique<CBayesModel>();
  m_training->m_strDataset = m_model->m_strDataset;
  m_training->m_nHours = m_model->m_nHours;
  m_training->m_nMinutes = m_model->m_nMinutes;
  m_training->m_nSeconds = m_model->m_nSeconds;
  m_engine.m_pBayesModel = m_training.get();
}

bool CBayesMenuDialog::WriteLearned() {
  m_runner.SetStatus(WritingStatus(CBayesModel::kDiagnosticsFile));
  m_runner.Plan({{kRecordsShare, 1}, {kStagesShare, 1}, {kWriteShare, m_training->m_Dictionary.m_nWords + 1}});
  m_runner.Advance(1);
  return WriteReportStoppable(CBayesModel::kDiagnosticsFile, m_training->DiagnosticsProducer(), m_runner, 2);
}

void CBayesMenuDialog::EndTraining(bool keep) {
  if (keep) m_model = std::move(m_training);
  m_training.reset();
  m_engine.m_pBayesModel = m_model.get();
}

CKnnMenuDialog::CKnnMenuDialog(const CPostavke& settings, const CUiServices& services)
    : CAlgorithmMenuDialog(settings, services),
      m_model(std::make_unique<CKnnModel>()),
      m_ui(std::make_unique<Ui::KnnMenuDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, false);
  ApplyDialogTemplate(*this, {286, 239});
  m_engine.m_pKnnModel = m_model.get();
  Initialise();
}

CKnnMenuDialog::~CKnnMenuDialog() = default;

CAlgorithmMenuDialog::Switches CKnnMenuDialog::GetSwitches() const {
  return {m_pSettings->m_bKnnWriteLearnedDiag, m_pSettings->m_bKnnShowLearned, m_pSettings->m_bKnnWriteResultsDiag,
          m_pSettings->m_bKnnShowResults};
}

void CKnnMenuDialog::BeginTraining() {
  // A k-NN training adds to the last one: the pass fills a copy, so that the
  // model in hand is kept whole should the pass not complete.
  m_training = m_model->Clone();
  m_engine.m_pKnnModel = m_training.get();
}

bool CKnnMenuDialog::WriteLearned() {
  m_runner.SetStatus(WritingStatus(CKnnModel::kDiagnosticsFile));
  m_runner.Plan({{kRecordsShare, 1}, {kStagesShare, 1}, {kWriteShare, static_cast<int64_t>(m_training->m_lstVectors.size()) + 1}});
  m_runner.Advance(1);
  return WriteReportStoppable(CKnnModel::kDiagnosticsFile, m_training->DiagnosticsProducer(), m_runner, 2);
}

void CKnnMenuDialog::EndTraining(bool keep) {
  if (keep) m_model = std::move(m_training);
  m_training.reset();
  m_engine.m_pKnnModel = m_model.get();
}
