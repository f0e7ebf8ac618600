#pragma once

#include <QDialog>
#include <memory>

#include "ui/dialog_services.h"

namespace Ui {
class BayesLearnedDialog;
class KnnLearnedDialog;
class ResultsDialog;
}
class CMSChart;

// The read-only analysis dialogs. Each fills itself once from the model or
// result set it is given and never changes it; the caller keeps ownership.

// What naive Bayes learned: five charts and the figures.
class CBayesLearnedDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CBayesLearnedDialog(const CBayesModel& model, QWidget* parent = nullptr);
  ~CBayesLearnedDialog() override;
  CMSChart& Chart(int id);  // 1017 to 1021

 private:
  std::unique_ptr<Ui::BayesLearnedDialog> m_ui;
};

// What k-NN learned: the vector lengths and the figures.
class CKnnLearnedDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CKnnLearnedDialog(const CKnnModel& model, QWidget* parent = nullptr);
  ~CKnnLearnedDialog() override;
  CMSChart& Chart();  // 1030

 private:
  std::unique_ptr<Ui::KnnLearnedDialog> m_ui;
};

// The results of a classification pass: four charts and the figures.
class CResultsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CResultsDialog(const CClassificationResults& results, QWidget* parent = nullptr);
  ~CResultsDialog() override;
  CMSChart& Chart(int id);  // 1036 to 1039

 private:
  std::unique_ptr<Ui::ResultsDialog> m_ui;
};

// Each constructs its dialog without a parent and runs it modally.
void ShowLearnedDataDialog(const CBayesModel& model);
void ShowLearnedDataDialog(const CKnnModel& model);
void ShowResultsDialog(const CClassificationResults& results);
void ShowEvaluationDialog(const CEvaluation& evaluation, const SEvaluationDocuments* documents = nullptr);  // evaluation_dialog.h

// The viewer of the application: the modal dialogs above.
class CModalAnalysisViewer final : public IAnalysisViewer {
 public:
  void ShowLearned(const CBayesModel& model) override { ShowLearnedDataDialog(model); }
  void ShowLearned(const CKnnModel& model) override { ShowLearnedDataDialog(model); }
  void ShowResults(const CClassificationResults& results) override { ShowResultsDialog(results); }
  void ShowEvaluation(const CEvaluation& evaluation) override { ShowEvaluationDialog(evaluation); }
  void ShowEvaluationWithDocuments(const CEvaluation& evaluation, const SEvaluationDocuments& documents) override {
    ShowEvaluationDialog(evaluation, &documents);
  }
  void ShowClassifyText(CClassifyTextDialog& dialog) override;
};

// Window flags of the templates: with or without the window menu and close box.
void SetDialogFrame(QDialog& dialog, bool closeBox);
