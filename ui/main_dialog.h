#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "settings/postavke.h"
#include "ui/corpus_choice.h"
#include "ui/dialog_services.h"
#include "ui/job_runner.h"

namespace Ui {
class MainDialog;
class AboutDialog;
}
class QCheckBox;

// "O programu Sortilo" (template 100).
class CAboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDialog(QWidget* parent = nullptr);
  ~CAboutDialog() override;

 private:
  std::unique_ptr<Ui::AboutDialog> m_ui;
};

// The settings dialog "Sortilo v0.9" (template 136), the program's main
// window. It owns the settings record of the run: filled from
// "postavke.data" at start (or the defaults shown), written on "Spremi
// postavke", and copied from the controls before every use. Below the
// template's controls: the corpus folder in use and the choice of an own
// training and test file, remembered in their own file (corpus_choice.h).
class CMainDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CMainDialog(const CUiServices& services, QWidget* parent = nullptr);
  ~CMainDialog() override;

  const CPostavke& Settings() const { return m_postavke; }
  // The corpus folder and the own corpus as the controls show them.
  SCorpusChoice CorpusChoice();

  // What the "Promijeni..." and "Odaberi..." buttons do with the folder or
  // file the user picked (an empty name changes nothing).
  void ChooseCorpusFolder(const QString& folder);
  // The same for "Odaberi..." of the output folder.
  void ChooseOutputFolder(const QString& folder);
  void ChooseOwnFile(bool training, const QString& file);
  // What "Učitaj model..." does with the model file the user picked: loads
  // it as a job (progress above this window, "Prekini") and opens the model
  // window on it; a refused file gets a message that says why. False when
  // nothing was opened.
  bool OpenModel(const QString& path);
  // Takes a pair of files (an import's) as the own corpus.
  void ChooseOwnCorpus(const QString& trainingFile, const QString& testFile, const QString& name);

  // Opens the menu dialog of an algorithm and runs it modally; replaceable
  // for the screenshot tour.
  using MenuRunner = std::function<void(int algorithm, const CPostavke& settings, const CUiServices& services)>;
  void SetMenuRunner(MenuRunner runner) { m_runMenu = std::move(runner); }

  // What closing asks when the settings differ from those last loaded or
  // saved: save them, close without saving, or stay. The application asks
  // with a message box; tests answer for the user.
  enum class ECloseAnswer { Save, Discard, Stay };
  using CloseQuestion = std::function<ECloseAnswer()>;
  void SetCloseQuestion(CloseQuestion question) { m_askOnClose = std::move(question); }
  // True when the controls say other settings than those last loaded or saved.
  bool Unsaved();

  void accept() override;  // "Zatvori"
  void reject() override;  // Escape and the close box
  void done(int result) override;

 protected:
  // Enter presses the focused push button and nothing else: on a radio
  // button, a check box, a slider or the edit it never reaches "Zatvori".
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog();
  void UpdateData(bool fromControls);
  void CopyControlsToRecord();
  CPostavke RecordFromControls();
  bool OnSaveSettingsDone();
  void SetParserRule(int index);
  void OnSaveSettings();
  void OnRunClassifier();
  void OnAbout();
  void OnPickCorpusFolder();
  void OnPickOwnFile(bool training);
  void OnImport();
  void OnLoadModel();
  void ShowCorpusChoice();
  void RememberCorpusChoice();

  CPostavke m_postavke;
  CPostavke m_savedRecord;  // as last loaded (or first shown) or saved
  // Checkbox states in the order 1066, 1060, 1069, 1063, 1068, 1062, 1065,
  // 1059, 1070, 1058, 1067, 1061 (0 clear, 1 ticked).
  std::array<int32_t, 12> m_nChecks{};
  int32_t m_nAlgorithm = -1;
  int32_t m_nDataset = -1;
  int32_t m_nParser = -1;
  QString m_strStopWordsFile;
  // The corpus folder and own corpus; m_nDataset keeps the named corpus of
  // the settings record while the own corpus is chosen.
  SCorpusChoice m_corpus;

  CUiServices m_services;
  CJobRunner m_runner;  // loads model files
  MenuRunner m_runMenu;
  CloseQuestion m_askOnClose;
  std::unique_ptr<Ui::MainDialog> m_ui;
};

// Runs CBayesMenuDialog (algorithm 0) or CKnnMenuDialog (any other) modally.
void RunMenuDialog(int algorithm, const CPostavke& settings, const CUiServices& services);
