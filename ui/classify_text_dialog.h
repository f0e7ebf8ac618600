#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/error_analysis.h"
#include "engine/document_scores.h"

class CExplanationView;
class QTabWidget;

class QLabel;
class QPlainTextEdit;
class QTableWidget;

// "Klasificiraj tekst": a pasted text, or a file opened with "Otvori...",
// judged by the trained model as the classification pass would judge a
// test record: the decided category string and the best categories with
// their scores (naive Bayes: the product; k-NN: the votes). A sound
// classifier's judgement comes with a line naming the variant and how it
// decides, and its own scores.
class CClassifyTextDialog final : public QDialog {
  Q_OBJECT
 public:
  // `score` takes code page 1250 text.
  using Scorer = std::function<SDocumentScores(std::string_view)>;
  enum class EScores { Product, Votes, Sound };
  // `variant`: the line naming the sound variant that scores (none for the
  // faithful models).
  CClassifyTextDialog(Scorer score, EScores scores, const QString& variant, QWidget* parent = nullptr);
  CClassifyTextDialog(Scorer score, bool votes, QWidget* parent = nullptr)
      : CClassifyTextDialog(std::move(score), votes ? EScores::Votes : EScores::Product, QString(), parent) {}

  QPlainTextEdit& Text() const { return *m_text; }
  // Classifies the text in the box and shows the outcome.
  void Classify();
  // Puts a file's bytes (code page 1250) into the box; false after a
  // message naming the path and the reason.
  bool OpenFile(const QString& path);
  QString Decision() const;
  // The line naming the variant (empty for the faithful models).
  QString Variant() const;
  // The ranked rows as shown, "category score".
  QStringList Ranked() const;
  // Adds the tab "Objašnjenje": the text's words coloured by their weight for
  // the decided category and the runner-up, for k-NN with the neighbours,
  // whose texts come from `trainingTexts`.
  void SetExplainer(DocumentExplainer explain, CRecordTexts trainingTexts);
  QTabWidget& Tabs() const { return *m_tabs; }
  CExplanationView& Explanation() const { return *m_explanation; }

  static constexpr int kShown = 10;
  static constexpr qint64 kMaxFileBytes = 4 << 20;

 private:
  void OnOpen();

  Scorer m_score;
  EScores m_scores;
  QLabel* m_variant = nullptr;
  QPlainTextEdit* m_text = nullptr;
  QLabel* m_decision = nullptr;
  QTableWidget* m_ranked = nullptr;
  QTabWidget* m_tabs = nullptr;
  CExplanationView* m_explanation = nullptr;
  SEvaluationDocuments m_documents;  // the explainer and the training texts
};
