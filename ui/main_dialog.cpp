#include "ui/main_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>

#include "engine/sinks.h"
#include "engine/text_output.h"
#include "settings/settings_file.h"
#include "ui/analysis_dialogs.h"
#include "ui/app.h"
#include "ui/dialog_units.h"
#include "ui/menu_dialogs.h"
#include "ui/qt_text.h"
#include "ui_about_dialog.h"
#include "ui_main_dialog.h"

namespace {

// The record's switch behind each checkbox state, in member order.
constexpr std::array<bool CPostavke::*, 12> kSwitches = {
    &CPostavke::m_bKnnShowResults,        // 1066
    &CPostavke::m_bNbShowResults,         // 1060
    &CPostavke::m_bKnnTimeClassification, // 1069
    &CPostavke::m_bNbTimeClassification,  // 1063
    &CPostavke::m_bKnnTimeTraining,       // 1068
    &CPostavke::m_bNbTimeTraining,        // 1062
    &CPostavke::m_bKnnWriteLearnedDiag,   // 1065
    &CPostavke::m_bNbWriteLearnedDiag,    // 1059
    &CPostavke::m_bKnnShowLearned,        // 1070
    &CPostavke::m_bNbShowLearned,         // 1058
    &CPostavke::m_bKnnWriteResultsDiag,   // 1067
    &CPostavke::m_bNbWriteResultsDiag,    // 1061
};

std::array<QCheckBox*, 12> CheckBoxes(Ui::MainDialog& ui) {
  return {ui.IDC_1066, ui.IDC_1060, ui.IDC_1069, ui.IDC_1063, ui.IDC_1068, ui.IDC_1062,
          ui.IDC_1065, ui.IDC_1059, ui.IDC_1070, ui.IDC_1058, ui.IDC_1067, ui.IDC_1061};
}

// A slider whose one arrow-key step spans its whole range, with its value
// shown beside it.
void SetupSlider(QSlider& slider, QLabel& value, int minimum, int maximum) {
  slider.setRange(minimum, maximum);
  slider.setSingleStep(maximum - minimum);
  slider.setTickPosition(QSlider::TicksAbove);
  slider.setTickInterval(1);
  value.setNum(slider.value());
  QObject::connect(&slider, &QSlider::valueChanged, &value, qOverload<int>(&QLabel::setNum));
}

}  // namespace

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, true);
  ApplyDialogTemplate(*this, {235, 95});
  m_ui->iconLabel->setPixmap(ApplicationIcon().pixmap(m_ui->iconLabel->size()));
  m_ui->labelAbout->setText(
      QStringLiteral("Radno mjesto za nadziranu klasifikaciju teksta: naivni Bayesov klasifikator i k - "
                     "najbli\u017Eih susjeda nad korpusima u kodnoj stranici 1250.\n"
                     "Izgra\u0111eno s Qt %1 (LGPL 3) i Qt Charts (GPL 3).")
          .arg(QString::fromLatin1(qVersion())));
  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDialog::~CAboutDialog() = default;

void RunMenuDialog(int algorithm, const CPostavke& settings, const CUiServices& services) {
  if (algorithm == 0) {
    CBayesMenuDialog dialog(settings, services);
    dialog.exec();
  } else {
    CKnnMenuDialog dialog(settings, services);
    dialog.exec();
  }
}

CMainDialog::CMainDialog(const CUiServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_runMenu(&RunMenuDialog), m_ui(std::make_unique<Ui::MainDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, true);
  ApplyDialogTemplate(*this, {339, 345});
  setWindowIcon(ApplicationIcon());
  m_ui->algorithmGroup->setId(m_ui->IDC_1071, 0);
  m_ui->algorithmGroup->setId(m_ui->IDC_1052, 1);
  m_ui->datasetGroup->setId(m_ui->IDC_1053, 0);
  m_ui->datasetGroup->setId(m_ui->IDC_1054, 1);
  m_ui->datasetGroup->setId(m_ui->IDC_1055, 2);
  m_ui->parserGroup->setId(m_ui->IDC_1082, 0);
  m_ui->parserGroup->setId(m_ui->IDC_1083, 1);

  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_ui->IDC_1000, &QPushButton::clicked, this, &CMainDialog::OnSaveSettings);
  connect(m_ui->IDC_1012, &QPushButton::clicked, this, &CMainDialog::OnRunClassifier);
  connect(m_ui->IDC_1050, &QPushButton::clicked, this, &CMainDialog::OnAbout);
  connect(m_ui->IDC_1082, &QRadioButton::clicked, this, [this] { SetParserRule(0); });
  connect(m_ui->IDC_1083, &QRadioButton::clicked, this, [this] { SetParserRule(1); });
  OnInitDialog();
}

CMainDialog::~CMainDialog() = default;

void CMainDialog::OnInitDialog() {
  UpdateData(false);  // nothing selected, all clear, empty edit
  SetupSlider(*m_ui->IDC_1064, *m_ui->valueK, 1, 15);
  SetupSlider(*m_ui->IDC_1056, *m_ui->valueWordLength, 2, 10);
  SetupSlider(*m_ui->IDC_1057, *m_ui->valueOccurrences, 1, 7);

  const SettingsLoadResult load = LoadSettingsFile(kSettingsFileName, m_postavke);
  if (load.truncated) m_services.messages->ShowMessage(kPastEndMessage);
  m_nAlgorithm = 0;  // always naive Bayes, whatever was used last
  if (load.opened) {
    m_nDataset = m_postavke.m_nDataset;
    m_nParser = m_postavke.m_bUseStopWords != 0 ? 1 : 0;
    m_strStopWordsFile = ToQt(m_postavke.m_strStopWordsFile);
    // A slider shows a value outside its range at the nearer end.
    m_ui->IDC_1064->setValue(m_postavke.m_nK);
    m_ui->IDC_1056->setValue(m_postavke.m_nMinWordLength);
    m_ui->IDC_1057->setValue(m_postavke.m_nMinOccurrences);
    for (size_t i = 0; i < kSwitches.size(); ++i) m_nChecks[i] = m_postavke.*kSwitches[i] ? 1 : 0;
  } else {
    // The defaults of a first start; the record gets them at the first copy.
    m_nDataset = 2;
    m_nParser = 1;
    m_strStopWordsFile = QStringLiteral("english.stop.txt");
    m_ui->IDC_1064->setValue(3);
    m_ui->IDC_1056->setValue(4);
    m_ui->IDC_1057->setValue(3);
    m_nChecks = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};  // 1066, 1060, 1070, 1058
  }
  UpdateData(false);
  const bool stopWords = m_nParser == 1;
  m_ui->IDC_1084->setEnabled(stopWords);
  m_ui->IDC_1056->setEnabled(!stopWords);
  m_ui->IDC_1085->setEnabled(!stopWords);
  m_ui->IDC_1086->setEnabled(!stopWords);
  m_ui->valueWordLength->setEnabled(!stopWords);
  // The usual next step, rather than "Zatvori".
  m_ui->IDC_1012->setFocus();
}

void CMainDialog::UpdateData(bool fromControls) {
  const auto checks = CheckBoxes(*m_ui);
  QButtonGroup* const groups[] = {m_ui->algorithmGroup, m_ui->datasetGroup, m_ui->parserGroup};
  int32_t* const indices[] = {&m_nAlgorithm, &m_nDataset, &m_nParser};
  if (fromControls) {
    for (size_t i = 0; i < checks.size(); ++i) m_nChecks[i] = checks[i]->isChecked() ? 1 : 0;
    for (size_t g = 0; g < 3; ++g) *indices[g] = groups[g]->checkedId();
    m_strStopWordsFile = m_ui->IDC_1084->text();
    return;
  }
  for (size_t i = 0; i < checks.size(); ++i) checks[i]->setChecked(m_nChecks[i] != 0);
  for (size_t g = 0; g < 3; ++g) {
    QButtonGroup& group = *groups[g];
    if (QAbstractButton* button = group.button(*indices[g])) {
      button->setChecked(true);
    } else {
      // No selection: clear the group.
      group.setExclusive(false);
      for (QAbstractButton* other : group.buttons()) other->setChecked(false);
      group.setExclusive(true);
    }
  }
  m_ui->IDC_1084->setText(m_strStopWordsFile);
}

void CMainDialog::CopyControlsToRecord() {
  UpdateData(true);
  m_postavke.m_nDataset = m_nDataset;
  m_postavke.m_strStopWordsFile = FromQt(m_strStopWordsFile);
  m_postavke.m_bUseStopWords = m_nParser;
  m_postavke.m_nK = static_cast<int16_t>(m_ui->IDC_1064->value());
  m_postavke.m_nMinWordLength = m_ui->IDC_1056->value();
  m_postavke.m_nMinOccurrences = m_ui->IDC_1057->value();
  for (size_t i = 0; i < kSwitches.size(); ++i) m_postavke.*kSwitches[i] = m_nChecks[i] != 0;
}

void CMainDialog::SetParserRule(int index) {
  const bool stopWords = index == 1;
  m_ui->IDC_1084->setEnabled(stopWords);
  m_ui->IDC_1056->setEnabled(!stopWords);
  m_ui->IDC_1085->setEnabled(!stopWords);
  m_ui->IDC_1086->setEnabled(!stopWords);
  m_ui->valueWordLength->setEnabled(!stopWords);
  m_nParser = index;
}

void CMainDialog::OnSaveSettings() {
  CopyControlsToRecord();
  const SettingsSaveResult saved = SaveSettingsFile(kSettingsFileName, m_postavke);
  if (!saved.created) {
    m_services.messages->ShowMessage(CannotWriteMessage(kSettingsFileName, saved.error));
    return;
  }
  if (!saved.errorMessage.empty()) {
    m_services.messages->ShowMessage(saved.errorMessage);
    return;
  }
  // "Postavke su spremljene u %s."
  const QString path =
      QDir::toNativeSeparators(QDir::current().absoluteFilePath(QString::fromLatin1(kSettingsFileName)));
  IMessageSink* notices = m_services.notices != nullptr ? m_services.notices : m_services.messages;
  notices->ShowMessage(FromQt(QStringLiteral("Postavke su spremljene u %1.").arg(path)));
}

void CMainDialog::OnRunClassifier() {
  CopyControlsToRecord();
  m_runMenu(m_nAlgorithm, m_postavke, m_services);
}

void CMainDialog::OnAbout() {
  CAboutDialog about;
  about.exec();
}

void CMainDialog::accept() {
  UpdateData(true);
  QDialog::accept();
}
