#include "ui/analysis_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <initializer_list>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "ui/analysis_figures.h"
#include "ui/chart_fill.h"
#include "ui/dialog_units.h"
#include "ui/ms_chart.h"
#include "ui/qt_text.h"
#include "ui_bayes_learned_dialog.h"
#include "ui_knn_learned_dialog.h"
#include "ui_results_dialog.h"

namespace {

// Category lists with ties can be longer than their static.
void ShowFullTextOnHover(std::initializer_list<QLabel*> labels) {
  for (QLabel* label : labels) label->setToolTip(label->text());
}

}  // namespace

void SetDialogFrame(QDialog& dialog, bool closeBox) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  dialog.setWindowFlags(flags);
}

CBayesLearnedDialog::CBayesLearnedDialog(const CBayesModel& model, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::BayesLearnedDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, false);
  ApplyDialogTemplate(*this, {562, 454});
  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);

  FillBayesLearnedCharts(model, *m_ui->IDC_1017, *m_ui->IDC_1018, *m_ui->IDC_1019, *m_ui->IDC_1020, *m_ui->IDC_1021);
  const BayesLearnedFigures f = ComputeBayesLearnedFigures(model);
  m_ui->IDC_1022->setText(ToQt(f.algorithm));
  m_ui->IDC_1024->setText(ToQt(f.documents));
  m_ui->IDC_1025->setText(ToQt(f.categories));
  m_ui->IDC_1026->setText(ToQt(f.words));
  m_ui->IDC_1029->setText(ToQt(f.mostWords));
  m_ui->IDC_1028->setText(ToQt(f.mostProbable));
  m_ui->IDC_1027->setText(ToQt(f.mostDocuments));
  m_ui->IDC_1023->setText(ToQt(f.dataset));
  m_ui->IDC_1080->setText(ToQt(f.durationLabel));
  m_ui->IDC_1081->setText(ToQt(f.duration));
  ShowFullTextOnHover({m_ui->IDC_1027, m_ui->IDC_1028, m_ui->IDC_1029});
}

CBayesLearnedDialog::~CBayesLearnedDialog() = default;

CMSChart& CBayesLearnedDialog::Chart(int id) {
  switch (id) {
    case 1017: return *m_ui->IDC_1017;
    case 1018: return *m_ui->IDC_1018;
    case 1019: return *m_ui->IDC_1019;
    case 1020: return *m_ui->IDC_1020;
    default: return *m_ui->IDC_1021;
  }
}

CKnnLearnedDialog::CKnnLearnedDialog(const CKnnModel& model, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::KnnLearnedDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, true);
  ApplyDialogTemplate(*this, {556, 265});
  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);

  FillKnnLearnedChart(model, *m_ui->IDC_1030);
  const KnnLearnedFigures f = ComputeKnnLearnedFigures(model);
  m_ui->IDC_1022->setText(ToQt(f.algorithm));
  m_ui->IDC_1032->setText(ToQt(f.words));
  m_ui->IDC_1033->setText(ToQt(f.vectors));
  m_ui->IDC_1034->setText(ToQt(f.commonestWord));
  m_ui->IDC_1035->setText(ToQt(f.longestVector));
  m_ui->IDC_1023->setText(ToQt(f.dataset));
  m_ui->IDC_1080->setText(ToQt(f.durationLabel));
  m_ui->IDC_1081->setText(ToQt(f.duration));
  ShowFullTextOnHover({m_ui->IDC_1035});
}

CKnnLearnedDialog::~CKnnLearnedDialog() = default;

CMSChart& CKnnLearnedDialog::Chart() { return *m_ui->IDC_1030; }

CResultsDialog::CResultsDialog(const CClassificationResults& results, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ResultsDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, true);
  ApplyDialogTemplate(*this, {518, 385});
  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);

  FillResultsCharts(results, *m_ui->IDC_1036, *m_ui->IDC_1037, *m_ui->IDC_1038, *m_ui->IDC_1039);
  const ResultsFigures f = ComputeResultsFigures(results);
  m_ui->IDC_1024->setText(ToQt(f.documents));
  m_ui->IDC_1040->setText(ToQt(f.undecided));
  m_ui->IDC_1045->setText(ToQt(f.incorrect));
  m_ui->IDC_1041->setText(ToQt(f.decided));
  m_ui->IDC_1044->setText(ToQt(f.correct));
  m_ui->IDC_1048->setText(ToQt(f.mostIncorrect));
  m_ui->IDC_1049->setText(ToQt(f.mostCorrect));
  m_ui->IDC_1043->setText(ToQt(f.undecidedPercent));
  m_ui->IDC_1047->setText(ToQt(f.incorrectPercent));
  m_ui->IDC_1042->setText(ToQt(f.decidedPercent));
  m_ui->IDC_1046->setText(ToQt(f.correctPercent));
  m_ui->IDC_1023->setText(ToQt(f.dataset));
  m_ui->IDC_1022->setText(ToQt(f.algorithm));
  m_ui->IDC_1080->setText(ToQt(f.durationLabel));
  m_ui->IDC_1081->setText(ToQt(f.duration));
  m_ui->IDC_1088->setText(ToQt(f.recall));
  m_ui->IDC_1087->setText(ToQt(f.precision));
  ShowFullTextOnHover({m_ui->IDC_1048, m_ui->IDC_1049});
}

CResultsDialog::~CResultsDialog() = default;

CMSChart& CResultsDialog::Chart(int id) {
  switch (id) {
    case 1036: return *m_ui->IDC_1036;
    case 1037: return *m_ui->IDC_1037;
    case 1038: return *m_ui->IDC_1038;
    default: return *m_ui->IDC_1039;
  }
}

void ShowLearnedDataDialog(const CBayesModel& model) {
  CBayesLearnedDialog dialog(model);
  dialog.exec();
}

void ShowLearnedDataDialog(const CKnnModel& model) {
  CKnnLearnedDialog dialog(model);
  dialog.exec();
}

void ShowResultsDialog(const CClassificationResults& results) {
  CResultsDialog dialog(results);
  dialog.exec();
}
