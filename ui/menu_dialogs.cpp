#include "ui/menu_dialogs.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "engine/text_output.h"

#include "evaluation/faithful_predictions.h"
#include "bayes/bayes_document.h"
#include "knn/knn_document.h"
#include "ui/classify_text_dialog.h"
#include "analysis/error_analysis.h"
#include "ui/cross_validation_dialog.h"
#include "ui/run_history_dialog.h"
#include "ui/sweep_dialog.h"
#include "settings/postavke.h"
#include "ui/analysis_dialogs.h"
#include "ui/corpus_choice.h"
#include "ui/dialog_units.h"
#include "ui/pass_jobs.h"
#include "ui/qt_text.h"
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
    : m_runner(*services.progress, *services.messages, this),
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
  Button("evaluationButton")->setEnabled(false);
  connect(Button("IDC_1072"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnTrain);
  connect(Button("IDC_1073"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnShowLearned);
  connect(Button("IDC_1074"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnClassify);
  connect(Button("IDC_1075"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnShowResults);
  connect(Button("evaluationButton"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnEvaluate);
  connect(Button("crossValidationButton"), &QPushButton::clicked, this, [this] {
    if (Busy()) return;
    CCrossValidationDialog dialog(*m_pSettings, m_services, IsKnn(), m_sound, m_soundOptions, this);
    m_services.viewer->ShowWindow(dialog);
  });
  connect(Button("sweepButton"), &QPushButton::clicked, this, [this] {
    if (Busy()) return;
    CSweepDialog dialog(*m_pSettings, m_services, IsKnn(), m_sound, m_soundOptions, this);
    m_services.viewer->ShowWindow(dialog);
  });
  connect(Button("historyButton"), &QPushButton::clicked, this, [this] {
    CRunHistoryDialog dialog(*m_services.messages, HistoryFolder(), this);
    m_services.viewer->ShowWindow(dialog);
  });
  connect(Button("variantButton"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnVariant);
  Button("classifyTextButton")->setEnabled(false);
  connect(Button("classifyTextButton"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnClassifyText);
  Button("saveModelButton")->setEnabled(false);
  connect(Button("saveModelButton"), &QPushButton::clicked, this, &CAlgorithmMenuDialog::OnSaveModel);
  connect(Button("IDOK"), &QPushButton::clicked, this, &QDialog::accept);

  // Below "Izlaz", across the window: the file last written, in full.
  m_written = new QLabel(this);
  m_written->setObjectName(QStringLiteral("writtenFile"));
  m_written->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const QRect exit = Button("IDOK")->geometry();
  m_written->setGeometry(4, exit.bottom() + 3, width() - 8, height() - exit.bottom() - 5);
  m_written->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // The variant chosen when the menu was last open.
  if (m_services.soundChosen != nullptr && *m_services.soundChosen) {
    m_sound = true;
    std::string problem;  // a file there that cannot be read: the defaults, and the user is told
    m_soundOptions = LoadSoundOptions(kSoundOptionsFileName, &problem);
    if (!problem.empty()) m_services.messages->ShowMessage(problem);
    UpdateClassifyButton();
  }
}

std::string CAlgorithmMenuDialog::OutputPath(const char* fileName) const {
  return m_services.corpus != nullptr ? m_services.corpus->OutputPath(fileName) : std::string(fileName);
}

void CAlgorithmMenuDialog::ShowWritten(const char* fileName) {
  const QString path = m_services.corpus != nullptr
                           ? m_services.corpus->ShownOutputPath(fileName)
                           : QDir::toNativeSeparators(QDir::current().absoluteFilePath(QString::fromLatin1(fileName)));
  ShowWrittenPath(path);
}

void CAlgorithmMenuDialog::ShowWrittenPath(const QString& path) {
  // The middle of a long path gives way; the whole of it is in the tip.
  const QString text = QStringLiteral("Zapisano: %1").arg(path);
  m_written->setText(m_written->fontMetrics().elidedText(text, Qt::ElideMiddle, m_written->width()));
  m_written->setToolTip(text);
}

bool CAlgorithmMenuDialog::RunJob(const std::function<void()>& job) {
  // The progress window above the dialog keeps it from input while the job
  // runs (a disabled dialog would disable its progress window with it).
  return m_runner.Run(job);
}

void CAlgorithmMenuDialog::OnTrain() {
  if (Busy()) return;
  if (m_sound) {
    TrainSound();
    return;
  }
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
  if (switches.writeLearned && m_learnedWritten) ShowWritten(LearnedFileName());
  if (switches.showLearned) ShowLearned();
  m_faithfulTrained = true;
  ++m_trainings;
  m_faithfulSource = TakeTrainingSource();
  Button("classifyTextButton")->setEnabled(true);
  Button("saveModelButton")->setEnabled(true);
  Button("IDC_1073")->setEnabled(true);
  Button("IDC_1074")->setEnabled(true);
}

void CAlgorithmMenuDialog::OnShowLearned() { ShowLearned(); }

void CAlgorithmMenuDialog::OnClassify() {
  if (Busy()) return;
  if (m_sound) {
    ClassifySound();
    return;
  }
  const Switches switches = GetSwitches();
  std::unique_ptr<CClassificationResults> results;
  bool resultsWritten = false;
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
      resultsWritten = WriteReportFile(OutputPath(CClassificationResults::kResultsFile), classified->ResultsText(),
                                       m_runner.Messages()) == WriteStatus::Written;
      m_runner.Advance(2);
    }
    results = std::move(classified);
  });
  if (!results) return;  // the earlier result set stays
  m_pResults = std::move(results);
  m_resultCategories = ModelCategories();
  m_lastWasSound = false;
  m_classifiedBy = m_trainings;
  if (resultsWritten) ShowWritten(CClassificationResults::kResultsFile);
  {
    const SPredictionSet predictions = PredictionsFromResults(*m_pResults);
    KeepDesktopRun(CEvaluation::Evaluate(predictions, m_resultCategories), predictions, IsKnn(), false,
                   RunSettingsText(IsKnn(), m_pSettings->m_nK, m_pSettings->m_nMinOccurrences,
                                   m_pSettings->m_nMinWordLength, m_pSettings->m_bUseStopWords != 0),
                   *m_services.messages);
  }
  if (switches.showResults) m_services.viewer->ShowResults(*m_pResults);
  Button("IDC_1075")->setEnabled(true);
  Button("evaluationButton")->setEnabled(true);
}

void CAlgorithmMenuDialog::OnShowResults() {
  if (m_pResults) m_services.viewer->ShowResults(*m_pResults);
}

std::optional<CEvaluation> CAlgorithmMenuDialog::Evaluate() const {
  if (m_lastWasSound) return m_soundEvaluation;
  if (!m_pResults) return std::nullopt;
  return CEvaluation::Evaluate(PredictionsFromResults(*m_pResults), m_resultCategories);
}

void CAlgorithmMenuDialog::OnEvaluate() {
  // A few passes over the result set: quick enough for the interface thread.
  const auto evaluation = Evaluate();
  if (!evaluation) return;
  if (m_lastWasSound && m_soundPredictions) ShowEvaluationOf(*evaluation, *m_soundPredictions);
  else if (!m_lastWasSound && m_pResults) ShowEvaluationOf(*evaluation, PredictionsFromResults(*m_pResults));
  else m_services.viewer->ShowEvaluation(*evaluation);
}

void CAlgorithmMenuDialog::ShowEvaluationOf(const CEvaluation& evaluation, const SPredictionSet& predictions) {
  // The test file as the classification read it; without it the window
  // lists the documents without their text.
  SEvaluationDocuments documents;
  documents.predictions = predictions;
  if (auto texts = ReadRecordTexts(m_engine.CorpusPath(false))) documents.texts = std::move(*texts);
  // The neighbours of k-NN are training documents.
  documents.trainingTexts = NeighbourTexts();
  // Only the classifier that classified the run explains it.
  if (m_classifiedBy == m_trainings) {
    if (m_lastWasSound && m_soundClassifier) {
      const CSoundClassifier* classifier = m_soundClassifier.get();
      const CWordFilter filter = SoundWordFilter();
      documents.explain = [classifier, filter](std::string_view text, std::string_view against) {
        return ExplainSound(*classifier, filter, text, 0, against);
      };
    } else if (!m_lastWasSound) {
      documents.explain = [this](std::string_view text, std::string_view against) { return Explain(text, against); };
    }
  }
  m_services.viewer->ShowEvaluationWithDocuments(evaluation, documents);
}

void CAlgorithmMenuDialog::OnClassifyText() {
  if (Busy()) return;
  if (m_sound) {
    ClassifyTextSound();
    return;
  }
  if (!m_faithfulTrained) return;
  // One document against the model: milliseconds, even for the 9,584
  // Reuters vectors, so it runs here and not on the worker.
  CClassifyTextDialog dialog([this](std::string_view text) { return ScoreText(text); }, IsKnn(), this);
  dialog.SetExplainer([this](std::string_view text, std::string_view against) { return Explain(text, against); },
                      NeighbourTexts());
  m_services.viewer->ShowClassifyText(dialog);
}

CRecordTexts CAlgorithmMenuDialog::NeighbourTexts() const {
  // The neighbours of k-NN are documents of the training file.
  if (!IsKnn()) return {};
  auto texts = ReadRecordTexts(m_engine.CorpusPath(true));
  return texts ? std::move(*texts) : CRecordTexts();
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
  return WriteReportStoppable(OutputPath(CBayesModel::kDiagnosticsFile), m_training->DiagnosticsProducer(), m_runner, 2,
                              &m_learnedWritten);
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
  return WriteReportStoppable(OutputPath(CKnnModel::kDiagnosticsFile), m_training->DiagnosticsProducer(), m_runner, 2,
                              &m_learnedWritten);
}

void CKnnMenuDialog::EndTraining(bool keep) {
  if (keep) m_model = std::move(m_training);
  m_training.reset();
  m_engine.m_pKnnModel = m_model.get();
}

namespace {

std::vector<std::string> NamesOf(const CCategoryList& categories) {
  std::vector<std::string> names;
  names.reserve(categories.m_lstCategories.size());
  for (const auto& record : categories.m_lstCategories) names.push_back(record.m_strName);
  return names;
}

}  // namespace

std::vector<std::string> CBayesMenuDialog::ModelCategories() const { return NamesOf(m_model->m_Categories); }

std::vector<std::string> CKnnMenuDialog::ModelCategories() const { return NamesOf(m_model->m_Categories); }

SExplanation CBayesMenuDialog::Explain(std::string_view text, std::string_view against) {
  return ExplainBayes(*m_model, m_engine.WordFilter(), text, 0, against);
}

SExplanation CKnnMenuDialog::Explain(std::string_view text, std::string_view against) {
  return ExplainKnn(*m_model, m_engine.WordFilter(), text, m_pSettings->m_nK, m_pSettings->m_nMinOccurrences, 0,
                    against);
}

SDocumentScores CBayesMenuDialog::ScoreText(std::string_view text) {
  return ScoreBayesDocument(*m_model, m_engine.WordFilter(), text);
}

SDocumentScores CKnnMenuDialog::ScoreText(std::string_view text) {
  return ScoreKnnDocument(*m_model, m_engine.WordFilter(), text, m_pSettings->m_nK, m_pSettings->m_nMinOccurrences);
}
