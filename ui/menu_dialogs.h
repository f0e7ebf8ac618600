#pragma once

#include <QDialog>
#include <memory>

#include "bayes/bayes_model.h"
#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "ui/dialog_services.h"

namespace Ui {
class BayesMenuDialog;
class KnnMenuDialog;
}
class CPostavke;
class QPushButton;

// What both algorithm menus share: training, the learned data, the
// classification of the test file and its results, one after the other.
// The dialog owns the engine and the current result set; the derived class
// owns the model. Buttons: 1072 train, 1073 learned data, 1074 classify,
// 1075 results, "Izlaz" (IDOK).
class CAlgorithmMenuDialog : public QDialog {
  Q_OBJECT
 public:
  ~CAlgorithmMenuDialog() override;

  const CClassificationResults* Results() const { return m_pResults.get(); }
  void done(int result) override;  // "Izlaz", Escape and the close box release the result set

 protected:
  CAlgorithmMenuDialog(const CPostavke& settings, const CUiServices& services);

  // Called by the derived class once its form is set up and its model bound.
  void Initialise();

  struct Switches {
    bool writeLearned;
    bool showLearned;
    bool writeResults;
    bool showResults;
  };
  virtual Switches GetSwitches() const = 0;
  virtual void Train() = 0;
  virtual void WriteLearned() = 0;
  virtual void ShowLearned() = 0;
  virtual std::unique_ptr<CClassificationResults> Classify() = 0;

  CClassifierEngine m_engine;
  const CPostavke* m_pSettings;
  CUiServices m_services;
  std::unique_ptr<CClassificationResults> m_pResults;

 private:
  void OnTrain();
  void OnShowLearned();
  void OnClassify();
  void OnShowResults();
  QPushButton* Button(const char* name) const;
};

// The naive Bayes menu (template 137).
class CBayesMenuDialog : public CAlgorithmMenuDialog {
  Q_OBJECT
 public:
  CBayesMenuDialog(const CPostavke& settings, const CUiServices& services);
  ~CBayesMenuDialog() override;
  const CBayesModel& Model() const { return m_model; }

 protected:
  Switches GetSwitches() const override;
  void Train() override { m_engine.TrainBayes(); }
  void WriteLearned() override { m_model.WriteDiagnostics(*m_services.messages); }
  void ShowLearned() override { m_services.viewer->ShowLearned(m_model); }
  std::unique_ptr<CClassificationResults> Classify() override { return m_engine.ClassifyBayes(); }

 private:
  CBayesModel m_model;
  std::unique_ptr<Ui::BayesMenuDialog> m_ui;
};

// The k-NN menu (template 138, no close box).
class CKnnMenuDialog : public CAlgorithmMenuDialog {
  Q_OBJECT
 public:
  CKnnMenuDialog(const CPostavke& settings, const CUiServices& services);
  ~CKnnMenuDialog() override;
  const CKnnModel& Model() const { return m_model; }

 protected:
  Switches GetSwitches() const override;
  void Train() override { m_engine.TrainKnn(); }
  void WriteLearned() override { m_model.WriteDiagnostics(*m_services.messages); }
  void ShowLearned() override { m_services.viewer->ShowLearned(m_model); }
  std::unique_ptr<CClassificationResults> Classify() override { return m_engine.ClassifyKnn(); }

 private:
  CKnnModel m_model;
  std::unique_ptr<Ui::KnnMenuDialog> m_ui;
};
