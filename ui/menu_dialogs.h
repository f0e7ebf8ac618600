#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bayes/bayes_model.h"
#include "engine/classifier_engine.h"
#include "analysis/error_analysis.h"
#include "analysis/explain.h"
#include "engine/document_scores.h"
#include "engine/tokenizer.h"
#include "evaluation/classification_results.h"
#include "evaluation/evaluation.h"
#include "knn/knn_model.h"
#include "model/trained_model.h"
#include "settings/sound_options.h"
#include "sound/sound_classifier.h"
#include "ui/dialog_services.h"
#include "ui/job_runner.h"

namespace Ui {
class BayesMenuDialog;
class KnnMenuDialog;
}
class CPostavke;
class QLabel;
class QPushButton;

// What both algorithm menus share: training, the learned data, the
// classification of the test file and its results, one after the other.
// The dialog owns the engine, the job runner and the current result set;
// the derived class owns the model. Buttons: 1072 train, 1073 learned data,
// 1074 classify, 1075 results, "Izlaz" (IDOK); beside 1075 "Evaluacija"
// (evaluationButton), enabled with 1075, opens the evaluation of the result
// set against the categories of the model that classified it.
//
// Every pass runs as a job on a worker thread (CJobRunner) with the learned
// file or "Rezultati.txt" written in the same job; the dialog is disabled
// meanwhile and cannot be closed. A pass whose corpus file cannot be read,
// or that the user stops, leaves the dialog as it was: the same model, the
// same result set, the same buttons, no file written and no window opened.
// Training therefore runs into a model of its own (a fresh one for naive
// Bayes, which starts every training afresh; a copy of the current one for
// k-NN, which adds a training to the last) that replaces the current model
// only when the pass and its file are complete.
class CAlgorithmMenuDialog : public QDialog {
  Q_OBJECT
 public:
  ~CAlgorithmMenuDialog() override;

  const CClassificationResults* Results() const { return m_pResults.get(); }
  // The evaluation of the current result set (nothing without one).
  std::optional<CEvaluation> Evaluate() const;
  // The variant training and classification run: faithful (the default) or
  // sound, with the sound variant's options ("Inačica...", variantButton).
  // A sound training fills a classifier of its own; a sound classification
  // ends in the evaluation window (no "Rezultati.txt", no results window);
  // "Tekst..." (classifyTextButton) scores with the classifier of the
  // chosen variant, enabled once that one is trained.
  void SetVariant(bool sound, const SSoundOptions& options);
  bool SoundVariant() const { return m_sound; }
  // True while a pass runs.
  bool Busy() const { return m_runner.Busy(); }
  CJobRunner& Runner() { return m_runner; }
  void done(int result) override;  // "Izlaz", Escape and the close box release the result set
  // "Spremi model..." (saveModelButton, left of 1075, enabled once the
  // chosen variant is trained): the trained classifier of the chosen
  // variant, its settings, stop words and where it came from, into the
  // model file `path`, written as a job through the atomic writer. False
  // after a message (nothing trained, the training file changed since the
  // training, the file not written) or when stopped.
  bool SaveModel(const QString& path);

 protected:
  CAlgorithmMenuDialog(const CPostavke& settings, const CUiServices& services);

  // Called by the derived class once its form is set up and its model bound.
  void Initialise();
  void closeEvent(QCloseEvent* event) override;

  struct Switches {
    bool writeLearned;
    bool showLearned;
    bool writeResults;
    bool showResults;
  };
  virtual Switches GetSwitches() const = 0;
  // Training: BeginTraining (interface thread) binds the engine to the model
  // the pass fills, Train and WriteLearned run on the worker, EndTraining
  // keeps that model or drops it and binds the engine to the current one.
  virtual void BeginTraining() = 0;
  virtual void Train() = 0;
  virtual bool WriteLearned() = 0;  // false when stopped
  virtual const char* LearnedFileName() const = 0;
  virtual void EndTraining(bool keep) = 0;
  virtual void ShowLearned() = 0;
  virtual std::unique_ptr<CClassificationResults> Classify() = 0;
  // Names of the stages after the record loop of a training pass.
  virtual int TrainingStages() const = 0;
  // The categories of the current model, in its order.
  virtual std::vector<std::string> ModelCategories() const = 0;
  virtual bool IsKnn() const = 0;
  // The current faithful model's judgement of one text (code page 1250).
  virtual SDocumentScores ScoreText(std::string_view text) = 0;
  // Why the current faithful model judges it so (against: see ExplainBayes).
  virtual SExplanation Explain(std::string_view text, std::string_view against) = 0;
  // The current faithful model as a model file.
  virtual std::string EncodeFaithfulModel(const SModelInfo& info) const = 0;

  // Where an output file goes: the output folder of the main window, else
  // the working directory.
  std::string OutputPath(const char* fileName) const;

  CJobRunner m_runner;
  CClassifierEngine m_engine;
  const CPostavke* m_pSettings;
  CUiServices m_services;
  std::unique_ptr<CClassificationResults> m_pResults;
  bool m_sound = false;
  SSoundOptions m_soundOptions;
  std::unique_ptr<CSoundClassifier> m_soundClassifier;
  std::optional<CEvaluation> m_soundEvaluation;  // the last sound classification's
  std::optional<SPredictionSet> m_soundPredictions;
  int m_trainings = 0;     // trainings completed, of either variant
  int m_classifiedBy = -1;  // m_trainings when the last classification ran
  bool m_lastWasSound = false;                  // which classification "Evaluacija" shows
  bool m_faithfulTrained = false;
  std::vector<std::string> m_resultCategories;  // the model's categories when m_pResults was classified
  bool m_learnedWritten = false;                // the last WriteLearned completed its file
  QLabel* m_written = nullptr;                  // "Zapisano: <full path>"

 private:
  // Where a trained classifier came from, taken when its training ends:
  // the training file (its size and time to see that it is still the one
  // trained on when the model is saved), records, corpus name and date.
  struct STrainingSource {
    SModelInfo info;
    std::string path;
    uint64_t bytes = 0;
    int64_t modified = 0;
  };
  STrainingSource TakeTrainingSource() const;
  std::optional<STrainingSource> m_faithfulSource;
  std::optional<STrainingSource> m_soundSource;
  void OnSaveModel();
  void OnTrain();
  void OnShowLearned();
  void OnClassify();
  void OnShowResults();
  void OnEvaluate();
  // Shows the evaluation with the predictions and the test file's texts.
  void ShowEvaluationOf(const CEvaluation& evaluation, const SPredictionSet& predictions);
  void OnVariant();
  void OnClassifyText();
  void ClassifyTextSound();
  CWordFilter SoundWordFilter();
  CRecordTexts NeighbourTexts() const;
  void TrainSound();
  void ClassifySound();
  void UpdateClassifyButton();
  bool RunJob(const std::function<void()>& job);
  // The line under the buttons that names the last file written, in full.
  void ShowWritten(const char* fileName);
  void ShowWrittenPath(const QString& path);
  void ShowSoundLearned();
  QPushButton* Button(const char* name) const;
};

// The naive Bayes menu (template 137).
class CBayesMenuDialog : public CAlgorithmMenuDialog {
  Q_OBJECT
 public:
  CBayesMenuDialog(const CPostavke& settings, const CUiServices& services);
  ~CBayesMenuDialog() override;
  const CBayesModel& Model() const { return *m_model; }

 protected:
  Switches GetSwitches() const override;
  void BeginTraining() override;
  void Train() override { m_engine.TrainBayes(); }
  bool WriteLearned() override;
  const char* LearnedFileName() const override { return CBayesModel::kDiagnosticsFile; }
  void EndTraining(bool keep) override;
  void ShowLearned() override { m_services.viewer->ShowLearned(*m_model); }
  std::unique_ptr<CClassificationResults> Classify() override { return m_engine.ClassifyBayes(); }
  int TrainingStages() const override { return 4; }
  std::vector<std::string> ModelCategories() const override;
  bool IsKnn() const override { return false; }
  SDocumentScores ScoreText(std::string_view text) override;
  SExplanation Explain(std::string_view text, std::string_view against) override;
  std::string EncodeFaithfulModel(const SModelInfo& info) const override;

 private:
  std::unique_ptr<CBayesModel> m_model;
  std::unique_ptr<CBayesModel> m_training;  // the model a running training fills
  std::unique_ptr<Ui::BayesMenuDialog> m_ui;
};

// The k-NN menu (template 138, no close box).
class CKnnMenuDialog : public CAlgorithmMenuDialog {
  Q_OBJECT
 public:
  CKnnMenuDialog(const CPostavke& settings, const CUiServices& services);
  ~CKnnMenuDialog() override;
  const CKnnModel& Model() const { return *m_model; }

 protected:
  Switches GetSwitches() const override;
  void BeginTraining() override;
  void Train() override { m_engine.TrainKnn(); }
  bool WriteLearned() override;
  const char* LearnedFileName() const override { return CKnnModel::kDiagnosticsFile; }
  void EndTraining(bool keep) override;
  void ShowLearned() override { m_services.viewer->ShowLearned(*m_model); }
  std::unique_ptr<CClassificationResults> Classify() override { return m_engine.ClassifyKnn(); }
  int TrainingStages() const override { return 1; }
  std::vector<std::string> ModelCategories() const override;
  bool IsKnn() const override { return true; }
  SDocumentScores ScoreText(std::string_view text) override;
  SExplanation Explain(std::string_view text, std::string_view against) override;
  std::string EncodeFaithfulModel(const SModelInfo& info) const override;

 private:
  std::unique_ptr<CKnnModel> m_model;
  std::unique_ptr<CKnnModel> m_training;  // the model a running training fills
  std::unique_ptr<Ui::KnnMenuDialog> m_ui;
};
