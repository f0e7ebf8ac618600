/*
 * Runs the program's main settings dialog and its about box. At start, the dialog fills its
 * controls from the settings file or from first-start defaults. It keeps a copy of that record so
 * that closing can tell whether anything changed. UpdateData moves values between the controls and
 * the member fields in either direction, and RecordFromControls builds a settings record from
 * those fields. Each action that uses the settings copies the controls into m_postavke first,
 * while the corpus choice is kept apart and written to its own file whenever it changes, around
 * each menu run and on closing.
 */
#include "ui/main_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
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
#include "ui/import_dialog.h"
#include "ui/menu_dialogs.h"
#include "ui/model_window.h"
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

// Must list the boxes in the same order as kSwitches, since index i of both arrays and of
// m_nChecks is paired when reading and writing the record.
std::array<QCheckBox*, 12> CheckBoxes(Ui::MainDialog& ui) {
  return {ui.IDC_1066, ui.IDC_1060, ui.IDC_1069, ui.IDC_1063, ui.IDC_1068, ui.IDC_1062,
          ui.IDC_1065, ui.IDC_1059, ui.IDC_1070, ui.IDC_1058, ui.IDC_1067, ui.IDC_1061};
}

// A slider whose one arrow-key step spans its whole range, with its value
// shown beside it.
void SetupSlider(QSlider& slider, QLabel& value, int minimum, int maximum) {
  slider.setRange(minimum, maximum);
  // One step spans the whole range, so an arrow key jumps to the far end: for k in 1..15 at value
  // 3, Right adds 14 and the slider stops at 15.
  slider.setSingleStep(maximum - minimum);
  slider.setTickPosition(QSlider::TicksAbove);
  slider.setTickInterval(1);
  // The connection below fires only on changes, so the label takes the current value here.
  value.setNum(slider.value());
  QObject::connect(&slider, &QSlider::valueChanged, &value, qOverload<int>(&QLabel::setNum));
}

// Asks whether to save changed settings before the program closes.
CMainDialog::ECloseAnswer AskAboutUnsavedSettings(QWidget* parent) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Sortilo"),
                  QStringLiteral("Postavke su promijenjene, a nisu spremljene. Spremiti ih u %1 prije zatvaranja?")
                      .arg(QString::fromLatin1(kSettingsFileName)),
                  QMessageBox::NoButton, parent);
  QPushButton* save = box.addButton(QStringLiteral("Spremi"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("Zatvori bez spremanja"), QMessageBox::DestructiveRole);
  box.addButton(QStringLiteral("Odustani"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.exec();
  // Any other button, and dismissing the box, gives Stay.
  if (box.clickedButton() == save) return CMainDialog::ECloseAnswer::Save;
  if (box.clickedButton() == discard) return CMainDialog::ECloseAnswer::Discard;
  return CMainDialog::ECloseAnswer::Stay;
}

// The button id of the own corpus in the dataset group, beside the named 0..2.
constexpr int kOwnCorpusId = 3;

}  // namespace

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, true);
  ApplyDialogTemplate(*this, {235, 95});
  // The icon is rendered at the label's size as the template laid it out.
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
  // Only 0 selects naive Bayes; -1 or any other value opens the k-NN menu. Each dialog lives just
  // for its modal run.
  if (algorithm == 0) {
    CBayesMenuDialog dialog(settings, services);
    dialog.exec();
  } else {
    CKnnMenuDialog dialog(settings, services);
    dialog.exec();
  }
}

CMainDialog::CMainDialog(const CUiServices& services, QWidget* parent)
    : QDialog(parent),
      m_services(services),
      m_runner(*services.progress, *services.messages, this),
      m_runMenu(&RunMenuDialog),
      m_ui(std::make_unique<Ui::MainDialog>()) {
  m_ui->setupUi(this);
  SetDialogFrame(*this, true);
  ApplyDialogTemplate(*this, {339, 447});  // the template 339 x 345 and the folder group below
  setWindowIcon(ApplicationIcon());
  // The ids are the values UpdateData reads back with checkedId into m_nAlgorithm, m_nDataset and
  // m_nParser; a group with nothing checked yields -1.
  m_ui->algorithmGroup->setId(m_ui->IDC_1071, 0);
  m_ui->algorithmGroup->setId(m_ui->IDC_1052, 1);
  m_ui->datasetGroup->setId(m_ui->IDC_1053, 0);
  m_ui->datasetGroup->setId(m_ui->IDC_1054, 1);
  m_ui->datasetGroup->setId(m_ui->IDC_1055, 2);
  m_ui->datasetGroup->setId(m_ui->radioOwnCorpus, kOwnCorpusId);
  m_ui->parserGroup->setId(m_ui->IDC_1082, 0);
  m_ui->parserGroup->setId(m_ui->IDC_1083, 1);

  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_ui->IDC_1000, &QPushButton::clicked, this, &CMainDialog::OnSaveSettings);
  connect(m_ui->IDC_1012, &QPushButton::clicked, this, &CMainDialog::OnRunClassifier);
  connect(m_ui->IDC_1050, &QPushButton::clicked, this, &CMainDialog::OnAbout);
  // A click only changes enabling and m_nParser; the record follows at the next copy from the
  // controls.
  connect(m_ui->IDC_1082, &QRadioButton::clicked, this, [this] { SetParserRule(0); });
  connect(m_ui->IDC_1083, &QRadioButton::clicked, this, [this] { SetParserRule(1); });
  connect(m_ui->buttonCorpusFolder, &QPushButton::clicked, this, &CMainDialog::OnPickCorpusFolder);
  connect(m_ui->buttonOwnTraining, &QPushButton::clicked, this, [this] { OnPickOwnFile(true); });
  connect(m_ui->buttonOwnTest, &QPushButton::clicked, this, [this] { OnPickOwnFile(false); });
  connect(m_ui->buttonImport, &QPushButton::clicked, this, &CMainDialog::OnImport);
  connect(m_ui->loadModelButton, &QPushButton::clicked, this, &CMainDialog::OnLoadModel);
  connect(m_ui->buttonOutputFolder, &QPushButton::clicked, this, [this] {
    ChooseOutputFolder(
        QFileDialog::getExistingDirectory(this, QStringLiteral("Izlazna mapa"), m_corpus.ShownOutputFolder()));
  });
  // Runs after setupUi and the group ids, which UpdateData relies on.
  OnInitDialog();
}

CMainDialog::~CMainDialog() = default;

void CMainDialog::OnInitDialog() {
  // The indices are still -1 here, so every group is cleared and every box unticked before
  // anything is loaded.
  UpdateData(false);  // nothing selected, all clear, empty edit
  // Loaded before the settings so the UpdateData below shows the remembered folders and own files.
  m_corpus = LoadCorpusChoice();
  // Ranges must be set before the values below, so setValue clamps them: a stored k of 20 shows as
  // 15.
  SetupSlider(*m_ui->IDC_1064, *m_ui->valueK, 1, 15);
  SetupSlider(*m_ui->IDC_1056, *m_ui->valueWordLength, 2, 10);
  SetupSlider(*m_ui->IDC_1057, *m_ui->valueOccurrences, 1, 7);

  const SettingsLoadResult load = LoadSettingsFile(kSettingsFileName, m_postavke);
  if (load.truncated) m_services.messages->ShowMessage(kPastEndMessage);
  m_nAlgorithm = 0;  // always naive Bayes, whatever was used last
  if (load.opened) {
    m_nDataset = m_postavke.m_nDataset;
    // Any nonzero stored flag counts as the stop-word parser, index 1.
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
  // Same enabling as SetParserRule, repeated because ticking a radio button from code emits no
  // clicked signal.
  const bool stopWords = m_nParser == 1;
  m_ui->IDC_1084->setEnabled(stopWords);
  m_ui->IDC_1056->setEnabled(!stopWords);
  m_ui->IDC_1085->setEnabled(!stopWords);
  m_ui->IDC_1086->setEnabled(!stopWords);
  m_ui->valueWordLength->setEnabled(!stopWords);
  // The usual next step, rather than "Zatvori".
  m_ui->IDC_1012->setFocus();
  // The baseline Unsaved compares with; on a first start the defaults count as saved, so closing
  // unchanged asks nothing.
  m_savedRecord = RecordFromControls();
}

// With true, reads the controls into the fields and corpus choice; with false, writes the fields
// to the controls. Callers changing one corpus field read first, so text typed elsewhere survives
// the write back.
void CMainDialog::UpdateData(bool fromControls) {
  const auto checks = CheckBoxes(*m_ui);
  QButtonGroup* const groups[] = {m_ui->algorithmGroup, m_ui->datasetGroup, m_ui->parserGroup};
  int32_t* const indices[] = {&m_nAlgorithm, &m_nDataset, &m_nParser};
  if (fromControls) {
    for (size_t i = 0; i < checks.size(); ++i) m_nChecks[i] = checks[i]->isChecked() ? 1 : 0;
    // Held because checkedId overwrites m_nDataset: with corpus 2 in the record and the own corpus
    // ticked, checkedId gives 3, ownChosen becomes true and m_nDataset returns to 2.
    const int32_t namedDataset = m_nDataset;
    for (size_t g = 0; g < 3; ++g) *indices[g] = groups[g]->checkedId();
    m_strStopWordsFile = m_ui->IDC_1084->text();
    // The own corpus is not a dataset of the record: the named one stays.
    m_corpus.ownChosen = m_nDataset == kOwnCorpusId;
    if (m_corpus.ownChosen) m_nDataset = namedDataset;
    m_corpus.trainingFile = m_ui->editOwnTraining->text().trimmed();
    m_corpus.testFile = m_ui->editOwnTest->text().trimmed();
    m_corpus.name = m_ui->editOwnName->text().trimmed();
    return;
  }
  for (size_t i = 0; i < checks.size(); ++i) checks[i]->setChecked(m_nChecks[i] != 0);
  for (size_t g = 0; g < 3; ++g) {
    QButtonGroup& group = *groups[g];
    // button(-1) finds nothing, which is how an unset index reaches the clearing branch.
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
  // m_nDataset still names the record's corpus, so the loop ticked that button; this ticks the own
  // corpus instead.
  if (m_corpus.ownChosen) m_ui->radioOwnCorpus->setChecked(true);
  ShowCorpusChoice();
}

void CMainDialog::ShowCorpusChoice() {
  m_ui->editCorpusFolder->setText(m_corpus.ShownFolder());
  m_ui->editCorpusFolder->setToolTip(m_corpus.ShownFolder());
  m_ui->editOutputFolder->setText(m_corpus.ShownOutputFolder());
  m_ui->editOutputFolder->setToolTip(
      QStringLiteral("Ovdje se zapisuju datoteke naučenih podataka i \"Rezultati.txt\": %1").arg(m_corpus.ShownOutputFolder()));
  m_ui->editOwnTraining->setText(QDir::toNativeSeparators(m_corpus.trainingFile));
  m_ui->editOwnTest->setText(QDir::toNativeSeparators(m_corpus.testFile));
  m_ui->editOwnName->setText(m_corpus.name);
}

SCorpusChoice CMainDialog::CorpusChoice() {
  // Reads the controls first so text typed into the own-corpus edits counts.
  UpdateData(true);
  return m_corpus;
}

void CMainDialog::RememberCorpusChoice() {
  // A failed write only brings a message; the choice in memory is kept.
  if (!SaveCorpusChoice(m_corpus))
    m_services.messages->ShowMessage(CannotWriteMessage(FromQt(QDir::toNativeSeparators(CorpusChoiceFile()))));
}

void CMainDialog::ChooseCorpusFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  // Reading first keeps other typed edits; the write back then shows the absolute path.
  UpdateData(true);
  m_corpus.folder = QDir(folder).absolutePath();
  UpdateData(false);
  RememberCorpusChoice();
}

void CMainDialog::ChooseOutputFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  // Same read, change, show and remember order as for the corpus folder.
  UpdateData(true);
  m_corpus.outputFolder = QDir(folder).absolutePath();
  UpdateData(false);
  RememberCorpusChoice();
}

void CMainDialog::ChooseOwnFile(bool training, const QString& file) {
  if (file.isEmpty()) return;
  UpdateData(true);
  (training ? m_corpus.trainingFile : m_corpus.testFile) = QFileInfo(file).absoluteFilePath();
  // Picking a file chooses the own corpus.
  m_corpus.ownChosen = true;
  // ownChosen makes this write tick the own-corpus radio button.
  UpdateData(false);
  RememberCorpusChoice();
}

void CMainDialog::ChooseOwnCorpus(const QString& trainingFile, const QString& testFile, const QString& name) {
  UpdateData(true);
  // Relative names resolve against the current directory.
  m_corpus.trainingFile = QFileInfo(trainingFile).absoluteFilePath();
  m_corpus.testFile = QFileInfo(testFile).absoluteFilePath();
  m_corpus.name = name;
  m_corpus.ownChosen = true;
  UpdateData(false);
  RememberCorpusChoice();
}

void CMainDialog::OnImport() {
  CImportDialog dialog(m_services, this);
  // The import starts with the shown corpus folder as its output folder.
  dialog.SetOutputFolder(m_corpus.ShownFolder());
  dialog.exec();
  // Only an import that produced files and was marked for use becomes the own corpus.
  if (dialog.UseAsOwnCorpus() && dialog.Imported())
    ChooseOwnCorpus(dialog.Imported()->trainingFile, dialog.Imported()->testFile, dialog.Imported()->name);
}

void CMainDialog::OnLoadModel() {
  // No file dialog while a model is already loading.
  if (m_runner.Busy()) return;
  OpenModel(QFileDialog::getOpenFileName(this, QStringLiteral("Učitaj model"), m_corpus.ShownOutputFolder(),
                                         QStringLiteral("Modeli Sortila (*.model);;Sve datoteke (*)")));
}

bool CMainDialog::OpenModel(const QString& path) {
  // An empty path, as from a cancelled file dialog, opens nothing.
  if (path.isEmpty() || m_runner.Busy()) return false;
  std::unique_ptr<CTrainedModel> model = LoadModelAsJob(path, m_runner, *m_services.messages);
  // A null model means the load was refused or stopped; a refused file has already had its
  // message.
  if (!model) return false;
  CModelWindow window(std::move(model), path, m_services, this);
  m_services.viewer->ShowWindow(window);
  return true;
}

void CMainDialog::OnPickCorpusFolder() {
  ChooseCorpusFolder(QFileDialog::getExistingDirectory(this, QStringLiteral("Mapa korpusa"), m_corpus.ShownFolder()));
}

void CMainDialog::OnPickOwnFile(bool training) {
  const QString current = training ? m_ui->editOwnTraining->text() : m_ui->editOwnTest->text();
  // Starts at the file already named, otherwise in the corpus folder.
  const QString start = current.isEmpty() ? m_corpus.ShownFolder() : current;
  const QString title =
      training ? QStringLiteral("Datoteka za u\u010Denje") : QStringLiteral("Datoteka za testiranje");
  ChooseOwnFile(training, QFileDialog::getOpenFileName(this, title, start,
                                                       QStringLiteral("Tekstne datoteke (*.txt);;Sve datoteke (*)")));
}

CPostavke CMainDialog::RecordFromControls() {
  UpdateData(true);
  // Starts from the current record so fields without a control here keep their values.
  CPostavke record = m_postavke;
  record.m_nDataset = m_nDataset;
  record.m_strStopWordsFile = FromQt(m_strStopWordsFile);
  // Parser index 1 is the stop-word rule, so the index doubles as the flag.
  record.m_bUseStopWords = m_nParser;
  record.m_nK = static_cast<int16_t>(m_ui->IDC_1064->value());
  record.m_nMinWordLength = m_ui->IDC_1056->value();
  record.m_nMinOccurrences = m_ui->IDC_1057->value();
  for (size_t i = 0; i < kSwitches.size(); ++i) record.*kSwitches[i] = m_nChecks[i] != 0;
  return record;
}

void CMainDialog::CopyControlsToRecord() { m_postavke = RecordFromControls(); }

// Compares whole records, so a value changed and changed back counts as unchanged.
bool CMainDialog::Unsaved() { return !(RecordFromControls() == m_savedRecord); }

void CMainDialog::SetParserRule(int index) {
  const bool stopWords = index == 1;
  m_ui->IDC_1084->setEnabled(stopWords);
  m_ui->IDC_1056->setEnabled(!stopWords);
  m_ui->IDC_1085->setEnabled(!stopWords);
  m_ui->IDC_1086->setEnabled(!stopWords);
  m_ui->valueWordLength->setEnabled(!stopWords);
  m_nParser = index;
}

// The button slot has no use for the success flag.
void CMainDialog::OnSaveSettings() { static_cast<void>(OnSaveSettingsDone()); }

bool CMainDialog::OnSaveSettingsDone() {
  // Copied first so the file gets what the controls show.
  CopyControlsToRecord();
  const SettingsSaveResult saved = SaveSettingsFile(kSettingsFileName, m_postavke);
  // Either failure returns before m_savedRecord is updated, so closing still asks about unsaved
  // settings.
  if (!saved.created) {
    m_services.messages->ShowMessage(CannotWriteMessage(kSettingsFileName, saved.error));
    return false;
  }
  if (!saved.errorMessage.empty()) {
    m_services.messages->ShowMessage(saved.errorMessage);
    return false;
  }
  m_savedRecord = m_postavke;
  // "Postavke su spremljene u %s."
  const QString path =
      QDir::toNativeSeparators(QDir::current().absoluteFilePath(QString::fromLatin1(kSettingsFileName)));
  // Confirmation goes to the notice sink when there is one, otherwise to the message sink.
  IMessageSink* notices = m_services.notices != nullptr ? m_services.notices : m_services.messages;
  notices->ShowMessage(FromQt(QStringLiteral("Postavke su spremljene u %1.").arg(path)));
  return true;
}

void CMainDialog::OnRunClassifier() {
  // The menu gets m_postavke by reference, so it must hold the controls' values before the menu
  // opens.
  CopyControlsToRecord();
  // An own corpus needs both files; a named corpus needs neither.
  if (m_corpus.ownChosen && (m_corpus.trainingFile.isEmpty() || m_corpus.testFile.isEmpty())) {
    m_services.messages->ShowMessage(
        FromQt(QStringLiteral("Odaberite datoteku za u\u010Denje i datoteku za testiranje vlastitog korpusa.")));
    return;
  }
  // Written before the menu opens, so the stored choice matches what the menu uses.
  RememberCorpusChoice();
  CUiServices services = m_services;
  services.corpus = &m_corpus;
  // Naive Bayes keeps its variant flag in slot 0, any other algorithm in slot 1; the menu reads it
  // through this pointer.
  services.soundChosen = &m_corpus.sound[m_nAlgorithm == 0 ? 0 : 1];
  m_runMenu(m_nAlgorithm, m_postavke, services);
  RememberCorpusChoice();  // the variant chosen in the menu
}

void CMainDialog::OnAbout() {
  CAboutDialog about;
  about.exec();
}

// Close goes through done so it gets the unsaved check.
void CMainDialog::accept() { done(QDialog::Accepted); }

// Escape and the close box get the same check.
void CMainDialog::reject() { done(QDialog::Rejected); }

void CMainDialog::done(int result) {
  if (m_runner.Busy()) return;  // a model is being loaded: stop it first
  // A failed save keeps the dialog open; Discard goes straight on to closing.
  if (Unsaved()) {
    const ECloseAnswer answer = m_askOnClose ? m_askOnClose() : AskAboutUnsavedSettings(this);
    if (answer == ECloseAnswer::Stay) return;
    if (answer == ECloseAnswer::Save && !OnSaveSettingsDone()) return;  // the message said why; stay
  }
  // Reads the controls so the corpus choice written below includes edits typed since the last
  // action.
  UpdateData(true);
  // Closing goes on should the choice not be written; it is then not remembered.
  static_cast<void>(SaveCorpusChoice(m_corpus));
  QDialog::done(result);
}

void CMainDialog::keyPressEvent(QKeyEvent* event) {
  // Both the main and the keypad Enter key are handled.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button != nullptr && button->isEnabled())
      button->click();
    // Accepted in every Enter case so QDialog's default-button handling never runs; on a disabled
    // button or any other widget, Enter does nothing.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
