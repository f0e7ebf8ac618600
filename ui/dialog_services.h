#pragma once

class IMessageSink;
class IPassView;
class CBayesModel;
class CKnnModel;
class CClassificationResults;
class CEvaluation;
class CClassifyTextDialog;
class QDialog;
struct SEvaluationDocuments;
struct SCorpusChoice;

// Shows the analysis dialogs. The application runs them modally; tests and
// the screenshot tour put something else in their place.
class IAnalysisViewer {
 public:
  virtual ~IAnalysisViewer() = default;
  virtual void ShowLearned(const CBayesModel& model) = 0;
  virtual void ShowLearned(const CKnnModel& model) = 0;
  virtual void ShowResults(const CClassificationResults& results) = 0;
  virtual void ShowEvaluation(const CEvaluation& evaluation) = 0;
  // The same with the run's test documents, whose cells and rows then list
  // their documents; without a window for them, as ShowEvaluation.
  virtual void ShowEvaluationWithDocuments(const CEvaluation& evaluation, const SEvaluationDocuments& documents) {
    (void)documents;
    ShowEvaluation(evaluation);
  }
  // Runs the window of "Klasificiraj tekst" (the application: modally).
  virtual void ShowClassifyText(CClassifyTextDialog& dialog) = 0;
  // Runs a window of the menu's own (cross-validation, the history of
  // runs); by default (the application) modally.
  virtual void ShowWindow(QDialog& dialog);
};

// What the dialogs need from outside, lent by the application object (or a
// test). None of them is owned here.
struct CUiServices {
  IMessageSink* messages = nullptr;
  IPassView* progress = nullptr;  // the status window of a running pass
  IAnalysisViewer* viewer = nullptr;
  IMessageSink* notices = nullptr;  // confirmations (an information box); `messages` when null
  // The corpus folder and the own corpus chosen in the main window; the
  // working directory and the named corpus of the settings when null.
  const SCorpusChoice* corpus = nullptr;
  // The remembered variant of the menu's algorithm (true: the sound one),
  // which the menu starts with and updates; not remembered when null.
  bool* soundChosen = nullptr;
};
