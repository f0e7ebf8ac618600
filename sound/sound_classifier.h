#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document_scores.h"
#include "evaluation/predictions.h"
#include "settings/sound_options.h"
#include "sound/category_thresholds.h"
#include "sound/term_corpus.h"

class CClassifierEngine;
class CWordFilter;

// A corpus read once for several classifiers that read it alike (the same
// word rules and minimum of occurrences): the training file's vocabulary
// and documents, the test file's documents under that vocabulary.
struct SSoundCorpus {
  CTermVocabulary vocabulary;
  std::vector<STermDocument> training;
  std::vector<STermDocument> test;
  std::string dataset;  // the corpus name the engine shows
};

// What a sound classifier learns and how it scores: fitted on some of the
// training documents, it gives every category a score for a document.
class ISoundScorer {
 public:
  virtual ~ISoundScorer() = default;
  // Learns from documents[p] for every p of `positions`; every document
  // there has at least one known category.
  virtual void Fit(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions, size_t terms,
                   size_t categories) = 0;
  // Fills row i of `out` with the scores of documents[positions[i]].
  virtual void Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                     SScoreTable& out) const = 0;
  // An unfitted scorer with the same options, for a cross-validation fold.
  virtual std::unique_ptr<ISoundScorer> Fresh() const = 0;
  // Whether a category without a score is left out of a document's ranked
  // scores (k-NN: no neighbour of that category).
  virtual bool RanksOnlyScoredCategories() const { return false; }
  // The unfitted scorers cross-validation chooses from for a vocabulary of
  // `terms` terms (the first wins a tie); one of them, Fresh(), by default.
  virtual std::vector<std::unique_ptr<ISoundScorer>> Candidates(size_t terms) const;
  // What distinguishes this scorer among the candidates, for the summary
  // (code page 1250; empty when there is nothing to choose).
  virtual std::string Choice() const { return {}; }
  // The options this scorer was made with (a candidate's own ones).
  virtual const SSoundOptions& Options() const = 0;
};

// Training and classification of a sound classifier through the engine's
// pass machinery: the engine's selected corpus, word filter, progress and
// message sinks. Training reads the training file, learns the decision
// thresholds by cross-validation on it when the decision is multi-label,
// (choosing among the scorer's candidates by the same folds when it has
// several), and fits the scorer on every training document; classification reads the
// test file and gives a prediction set.
class CSoundClassifier {
 public:
  CSoundClassifier(std::unique_ptr<ISoundScorer> scorer, const SSoundOptions& options, int32_t minOccurrences,
                   std::string title, std::string algorithm);

  // False when the training file could not be read (the engine showed why).
  bool Train(CClassifierEngine& engine);
  // Nothing when the test file could not be read, or before training.
  std::optional<SPredictionSet> Classify(CClassifierEngine& engine);
  // The same two on a corpus read beforehand, read with this classifier's
  // minimum of occurrences; the engine gives the progress window only.
  void TrainOn(CClassifierEngine& engine, const SSoundCorpus& corpus);
  std::optional<SPredictionSet> ClassifyOn(CClassifierEngine& engine, const SSoundCorpus& corpus);
  // One text (code page 1250, lines ending in LF or CR LF) judged as a test
  // record of its words under `filter`: the decided categories as a
  // category string (one name alone, several each followed by ";") and the
  // ranked categories with their scores, best first. Empty before training.
  SDocumentScores ScoreText(const CWordFilter& filter, std::string_view text) const;
  bool Trained() const { return m_trained; }
  // Whether decisions go by the learned thresholds (else the best alone).
  bool MultiLabel() const { return m_options.decision == SSoundOptions::Decision::Multi && !m_thresholds.empty(); }

  // The micro-averaged F1 of the cross-validated decisions on the training
  // set (0 when the decision is single-best and there is
  // nothing to choose: then no folds are run).
  double CrossValidatedF1() const { return m_crossValidatedF1; }
  const std::vector<float>& Thresholds() const { return m_thresholds; }
  // The chosen candidate's description (see ISoundScorer::Choice).
  std::string Choice() const { return m_scorer ? m_scorer->Choice() : std::string(); }
  const CTermVocabulary& Vocabulary() const { return m_vocabulary; }
  // The fitted scorer (nullptr before training) and the numbers of the
  // training documents it was fitted on, in its order.
  const ISoundScorer* Scorer() const { return m_trained ? m_scorer.get() : nullptr; }
  const std::vector<int32_t>& FittedNumbers() const { return m_fittedNumbers; }
  const std::string& Title() const { return m_title; }  // code page 1250
  const std::string& Dataset() const { return m_dataset; }

  // What a model file keeps of a trained classifier so that it scores again
  // without its training file: the chosen scorer's options, the thresholds,
  // the vocabulary and the documents the scorer was fitted on (refitting
  // them gives the same scorer).
  struct SLearned {
    SSoundOptions options;
    std::vector<float> thresholds;
    double crossValidatedF1 = 0.0;
    CTermVocabulary vocabulary;
    std::vector<STermDocument> documents;
    std::string dataset;
  };
  // Makes Train keep the documents the scorer is fitted on (off by default).
  void KeepFittedDocuments(bool keep) { m_keepDocuments = keep; }
  // The fitted documents kept by the last training (with KeepFittedDocuments).
  const std::vector<STermDocument>& FittedDocuments() const { return m_fittedDocuments; }
  // The options of the chosen scorer; those given before training.
  const SSoundOptions& ChosenOptions() const { return m_scorer ? m_scorer->Options() : m_options; }
  // Becomes the trained classifier `learned` describes, `scorer` (unfitted,
  // made with learned.options) fitted on its documents.
  void Restore(std::unique_ptr<ISoundScorer> scorer, SLearned learned);

 private:
  // Chooses among the candidates, learns the thresholds and fits the
  // scorer on the training documents read into m_vocabulary; closes the
  // progress window.
  void Learn(CClassifierEngine& engine, const std::vector<STermDocument>& documents);
  // Scores and decides the documents; closes the progress window.
  SPredictionSet Decide(CClassifierEngine& engine, const std::vector<STermDocument>& documents) const;
  // One document's prediction from its row of scores.
  SDocumentPrediction Predict(const STermDocument& document, const float* row) const;

  std::unique_ptr<ISoundScorer> m_prototype;  // gives the candidates
  std::unique_ptr<ISoundScorer> m_scorer;     // the chosen one, fitted
  SSoundOptions m_options;
  int32_t m_minOccurrences;
  std::string m_title;
  std::string m_algorithm;
  std::string m_dataset;
  CTermVocabulary m_vocabulary;
  std::vector<float> m_thresholds;
  std::vector<int32_t> m_fittedNumbers;
  double m_crossValidatedF1 = 0.0;
  bool m_trained = false;
  bool m_keepDocuments = false;
  std::vector<STermDocument> m_fittedDocuments;
};
