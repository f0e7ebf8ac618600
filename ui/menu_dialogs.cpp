#include "ui/menu_dialogs.h"

#include <QApplication>
#include <QPushButton>

#include "settings/postavke.h"
#include "ui/analysis_dialogs.h"
#include "ui/dialog_units.h"
#include "ui_bayes_menu_dialog.h"
#include "ui_knn_menu_dialog.h"

CAlgorithmMenuDialog::CAlgorithmMenuDialog(const CPostavke& settings, const CUiServices& services)
    : m_engine(*services.progress, *services.messages), m_pSettings(&settings), m_services(services) {}

CAlgorithmMenuDialog::~CAlgorithmMenuDialog() = default;

QPushButton* CAlgorithmMenuDialog::Button(const char* name) const {
  return findChild<QPushButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void CAlgorithmMenuDialog::Initialise() {
  m_engine.m_pPostavke = m_pSettings;
  m_pResults.reset();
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

void CAlgorithmMenuDialog::OnTrain() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Train();
  QApplication::restoreOverrideCursor();
  const Switches switches = GetSwitches();
  // The file is written before the dialog is shown.
  if (switches.writeLearned) WriteLearned();
  if (switches.showLearned) ShowLearned();
  Button("IDC_1073")->setEnabled(true);
  Button("IDC_1074")->setEnabled(true);
}

void CAlgorithmMenuDialog::OnShowLearned() { ShowLearned(); }

void CAlgorithmMenuDialog::OnClassify() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::unique_ptr<CClassificationResults> results = Classify();
  QApplication::restoreOverrideCursor();
  m_pResults = std::move(results);
  const Switches switches = GetSwitches();
  if (switches.writeResults && m_pResults) m_pResults->WriteResultsFile(*m_services.messages);
  if (switches.showResults && m_pResults) m_services.viewer->ShowResults(*m_pResults);
  Button("IDC_1075")->setEnabled(true);
}

void CAlgorithmMenuDialog::OnShowResults() {
  if (m_pResults) m_services.viewer->ShowResults(*m_pResults);
}

void CAlgorithmMenuDialog::done(int result) {
  m_pResults.reset();
  QDialog::done(result);
}

CBayesMenuDialog::CBayesMenuDialog(const CPostavke& settings, const CUiServices& services)
    : CAlgorithmMenuDialog(settings, services), m_ui(std::make_unique<Ui::BayesMenuDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, true);
  ApplyDialogTemplate(*this, {258, 217});
  m_engine.m_pBayesModel = &m_model;
  Initialise();
}

CBayesMenuDialog::~CBayesMenuDialog() = default;

CAlgorithmMenuDialog::Switches CBayesMenuDialog::GetSwitches() const {
  return {m_pSettings->m_bNbWriteLearnedDiag, m_pSettings->m_bNbShowLearned, m_pSettings->m_bNbWriteResultsDiag,
          m_pSettings->m_bNbShowResults};
}

CKnnMenuDialog::CKnnMenuDialog(const CPostavke& settings, const CUiServices& services)
    : CAlgorithmMenuDialog(settings, services), m_ui(std::make_unique<Ui::KnnMenuDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, false);
  ApplyDialogTemplate(*this, {286, 239});
  m_engine.m_pKnnModel = &m_model;
  Initialise();
}

CKnnMenuDialog::~CKnnMenuDialog() = default;

CAlgorithmMenuDialog::Switches CKnnMenuDialog::GetSwitches() const {
  return {m_pSettings->m_bKnnWriteLearnedDiag, m_pSettings->m_bKnnShowLearned, m_pSettings->m_bKnnWriteResultsDiag,
          m_pSettings->m_bKnnShowResults};
}
