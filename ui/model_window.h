#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "model/trained_model.h"
#include "ui/dialog_services.h"
#include "ui/job_runner.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// Reads and decodes a model file as a job of `runner`: the file in blocks
// (the bar, "Prekini"), then the decoding. Null when the user stopped it, or
// after a message naming the file and why it was refused (unreadable, not a
// model, truncated, damaged, inconsistent, newer format, a partial shard).
std::unique_ptr<CTrainedModel> LoadModelAsJob(const QString& path, CJobRunner& runner, IMessageSink& messages);

// The text of a file to classify: UTF-8 when it is valid UTF-8 (as
// `sortilo-cli classify --model` reads a file), otherwise code page 1250
// bytes as they are (as the corpora are). Returns code page 1250.
std::string DocumentText(std::string_view bytes);

// "Model": a classifier loaded from a model file ("Učitaj model..."). The
// top says what it is (algorithm, variant, corpus, the training file with
// its size, SHA-256 and records, when it was trained, its settings); the
// tab "Tekst" classifies a typed or pasted text, the tab "Datoteke" the
// files the user chooses (as a job with progress and "Prekini"), each with
// the decision and the best categories with their scores, as
// `sortilo-cli classify --model` gives them. No corpus or stop-word file
// is needed.
class CModelWindow final : public QDialog {
  Q_OBJECT
 public:
  CModelWindow(std::unique_ptr<CTrainedModel> model, const QString& path, const CUiServices& services,
               QWidget* parent = nullptr);
  ~CModelWindow() override;

  const CTrainedModel& Model() const { return *m_model; }
  // What the top shows, "label: value" a line.
  QStringList Facts() const { return m_facts; }

  // The tab "Tekst": classifies the text in its box ("Klasificiraj").
  void ClassifyText();
  QPlainTextEdit& Text() const { return *m_text; }
  QString Decision() const;
  // The ranked rows of the text as shown, "category score".
  QStringList Ranked() const;

  // The tab "Datoteke": classifies the files as a job (what "Odaberi
  // datoteke..." does with the names picked); false when stopped.
  bool ClassifyFiles(const QStringList& paths);
  // The rows as shown: file, decision, best categories, tab-separated.
  QStringList FileRows() const;
  QString FilesStatus() const;

  CJobRunner& Runner() { return m_runner; }
  void done(int result) override;  // not while the files are classified

  static constexpr int kShownText = 10;  // ranked categories of the text
  static constexpr int kShownFiles = 5;  // best categories of a file

 private:
  struct SFileResult {
    QString path;
    bool read = false;
    QString failure;  // why the file was not read
    SDocumentScores scores;
  };
  void OnChooseFiles();
  QString ScoreText(double score) const;
  void ShowFileResults(const std::vector<SFileResult>& results, bool stopped);

  std::unique_ptr<CTrainedModel> m_model;
  CUiServices m_services;
  CJobRunner m_runner;
  QStringList m_facts;
  QTabWidget* m_tabs = nullptr;
  QPlainTextEdit* m_text = nullptr;
  QLabel* m_decision = nullptr;
  QTableWidget* m_ranked = nullptr;
  QTableWidget* m_files = nullptr;
  QLabel* m_filesStatus = nullptr;
};
