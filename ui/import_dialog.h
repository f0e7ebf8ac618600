#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

#include "corpus_import/corpus_import.h"
#include "ui/dialog_services.h"
#include "ui/job_runner.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Uvoz korpusa": turns folders, CSV, Reuters-21578 SGML or a SMART
// collection into a training and a test file in the record format. The
// import runs as a job on a worker thread behind the progress window with
// "Prekini"; what it did (documents and categories per file, what was
// skipped and why, replaced characters) shows in a read-only pane, and a
// complete import can be taken as the own corpus of the main window.
class CImportDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CImportDialog(const CUiServices& services, QWidget* parent = nullptr);
  ~CImportDialog() override;

  // What the pickers do with the names the user chose.
  void AddSources(const QStringList& paths);
  void SetOutputFolder(const QString& folder);
  QLineEdit& NameEdit() const { return *m_name; }

  // The importer's options as the controls say them; nothing (with a message)
  // when a number to leave out is not a number.
  std::optional<corpus_import::ImportOptions> Options();
  // Runs the import (the "Uvezi" button); true when both files were written.
  bool RunImport();
  QString Report() const;
  // The files of the last complete import, and its name.
  struct SImported {
    QString trainingFile;
    QString testFile;
    QString name;
  };
  const std::optional<SImported>& Imported() const { return m_imported; }
  // True once the user chose to take the imported pair as the own corpus.
  bool UseAsOwnCorpus() const { return m_useAsOwn; }

  CJobRunner& Runner() { return m_runner; }
  void done(int result) override;

 private:
  void OnAddFiles();
  void OnAddFolder();
  void OnPickOutput();
  void OnFormatChanged();
  void ShowResult(const corpus_import::ImportResult& result);

  CUiServices m_services;
  CJobRunner m_runner;
  QComboBox* m_format;
  QListWidget* m_sources;
  QLineEdit* m_output;
  QLineEdit* m_name;
  QDoubleSpinBox* m_testShare;
  QSpinBox* m_seed;
  QComboBox* m_encoding;
  QLineEdit* m_textColumn;
  QLineEdit* m_labelColumn;
  QLineEdit* m_labelSeparator;
  QLineEdit* m_splitColumn;
  QLineEdit* m_leaveOut;
  QPlainTextEdit* m_report;
  QPushButton* m_import;
  QPushButton* m_use;
  std::optional<SImported> m_imported;
  bool m_useAsOwn = false;
};
