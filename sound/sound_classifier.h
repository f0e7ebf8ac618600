#pragma once

#include <cstddef>
#include <functional>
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
class CScoreTablePool;
class CTestReadAhead;
class CWordFilter;
class IDocumentText;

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
  // Sets row i of `out` (SetRow) to the scores of documents[positions[i]].
  virtual void Score(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                     SScoreTable& out) const = 0;
  // An unfitted scorer of the same kind with `options` (nothing left at "auto").
  virtual std::unique_ptr<ISoundScorer> With(const SSoundOptions& options) const = 0;
  // Whether word pairs left at "auto" are offered to cross-validation (else
  // "auto" leaves them out).
  virtual bool OffersWordPairs() const { return false; }
  // Whether a category without a score is left out of a document's ranked
  // scores (k-NN: no neighbour of that category).
  virtual bool RanksOnlyScoredCategories() const { return false; }
  // What cross-validation chooses for a vocabulary of `terms` terms (the
  // decision of `options` already settled: Multi or Single): one
  // axis per group of settings left at "auto", each the ways of setting
  // them to the values of the grid (the first is where the search starts).
  // Empty when nothing is left to choose.
  using SettingValue = std::function<void(SSoundOptions&)>;
  virtual std::vector<std::vector<SettingValue>> Axes(const SSoundOptions& options, size_t terms) const = 0;
  // Fills row i of `out` with the scores of documents[heldOut[i]] by
  // `candidate` fitted on the documents at `training`, fold `fold` of a
  // cross-validation. May keep what later candidates can use on the same
  // fold (counts, neighbour searches) until EndFolds(); by default a fit
  // of its own. The folds of a candidate are scored at once on several
  // threads: calls for different folds must not disturb one another (one
  // fold is never scored twice at the same time).
  virtual void ScoreFold(const SSoundOptions& candidate, size_t fold, const std::vector<STermDocument>& documents,
                         const std::vector<size_t>& training, const std::vector<size_t>& heldOut, size_t terms,
                         size_t categories, SScoreTable& out);
  // Says that the ScoreFold calls until the next call come from these
  // candidates: what was kept for settings none of them needs may go (it is
  // worked out again should a later candidate need it).
  virtual void KeepFoldsFor(const std::vector<SSoundOptions>& /*candidates*/) {}
  // Lets go of what ScoreFold kept.
  virtual void EndFolds() {}
  // The settings of a fitted scorer for the summary: those that the
  // candidates differ in or the user chose (code page 1250).
  virtual std::string Describe(const SSoundOptions& options) const = 0;
  // The same for reports, in English, e.g. "one-vs-rest, alpha 0.1".
  virtual std::string DescribeForReports(const SSoundOptions& options) const = 0;
  // The options this scorer was made with (after training: the chosen ones).
  virtual const SSoundOptions& Options() const = 0;
};

// Training and classification of a sound classifier through the engine's
// pass machinery: the engine's selected corpus, word filter, progress and
// message sinks. Training reads the training file, settles the decision
// (with "auto": several categories only when some training document has
// several), chooses the settings left at "auto" and learns the decision
// thresholds by cross-validation on the training file alone, and fits the
// scorer on every training document; classification reads the test file
// and gives a prediction set.
class CSoundClassifier {
 public:
  CSoundClassifier(std::unique_ptr<ISoundScorer> scorer, const SSoundOptions& options, int32_t minOccurrences,
                   std::string title, std::string algorithm);
  ~CSoundClassifier();

  // Makes Train read the test file too, on a thread of its own while the
  // scorer is fitted on every training document (which leaves a core
  // idle), when there is more than one worker thread; the next Classify
  // takes those documents. Off by default: only for a run that classifies
  // the test file right after training.
  void ReadTestDuringFit(bool read) { m_readTestDuringFit = read; }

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
  // The same for a text given as its words (read once, never held whole).
  SDocumentScores ScoreText(const CWordFilter& filter, IDocumentText& text) const;
  bool Trained() const { return m_trained; }
  // Whether decisions go by the learned thresholds (else the best alone).
  bool MultiLabel() const { return m_chosen.decision == SSoundOptions::Decision::Multi && !m_thresholds.empty(); }

  // The settings of the fitted scorer: the options with every "auto"
  // replaced by what the training file gave (the decision: Multi or
  // Single). With the thresholds, all that a fit needs besides the words.
  const SSoundOptions& Chosen() const { return m_chosen; }
  // Whether the decision followed the training file ("auto").
  bool DecisionFollowsTraining() const { return m_options.decision == SSoundOptions::Decision::Auto; }
  // How many settings cross-validation compared (1: nothing to choose), of
  // how many the grid holds.
  size_t CandidateCount() const { return m_candidates; }
  size_t GridSize() const { return m_gridSize; }
  // How many splits into folds the last training's cross-validation
  // averaged over (1 for a large training file; see FoldRepeats).
  size_t FoldRepeats() const { return m_foldRepeats; }
  // Past this many (training document, category) cells the settings left
  // at "auto" are not searched: they take the search's start.
  static constexpr double kChoiceCellBudget = 1e8;
  // Word pairs are a candidate when the training documents hold at most
  // this many words each on average (stop words left out): titles and
  // headlines hold about 6, news stories and abstracts 70 or more.
  static constexpr double kPairsMeanWords = 20.0;
  // Whether the last training left the search out for the budget.
  bool ChoiceSkipped() const { return m_choiceSkipped; }

  // The micro-averaged F1 of the cross-validated decisions on the training
  // set (0 when the decision is single-best and there is
  // nothing to choose: then no folds are run).
  double CrossValidatedF1() const { return m_crossValidatedF1; }
  const std::vector<float>& Thresholds() const { return m_thresholds; }
  // The chosen settings for the summary (code page 1250; empty before training).
  std::string Choice() const;
  // The decision for the summary (code page 1250), e.g. "jedna kategorija
  // po dokumentu (kao u skupu za učenje)".
  std::string DecisionText() const;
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
  // The chosen options once trained; those given before training.
  const SSoundOptions& ChosenOptions() const { return m_trained ? m_chosen : m_options; }
  // Becomes the trained classifier `learned` describes, `scorer` (unfitted,
  // made with learned.options) fitted on its documents.
  void Restore(std::unique_ptr<ISoundScorer> scorer, SLearned learned);

 private:
  // Scores of every learned document by a fit on the other folds, the
  // thresholds learned from them (multi-label) and the micro-F1 of the
  // decisions they give.
  struct SFoldResult {
    double f1 = 0.0;
    std::vector<float> thresholds;
  };
  // The results of several candidates, cross-validated at once: the folds
  // of all of them share the worker threads, and so does the learning of
  // their thresholds. Nothing for a candidate whose folds `stopRequested`
  // stopped before every one was scored. `tables` lends each candidate its
  // tables of scores while it is in progress.
  // Candidates without word pairs read `wordsOnly` when it is not empty.
  std::vector<std::optional<SFoldResult>> CrossValidate(const std::vector<SSoundOptions>& candidates,
                                                        const std::vector<STermDocument>& documents,
                                                        const std::vector<STermDocument>& wordsOnly,
                                                        const std::vector<size_t>& learned,
                                                        const std::vector<SFoldSplit>& splits,
                                                        bool multi, const std::vector<std::vector<int32_t>>& truth,
                                                        const std::function<bool()>& stopRequested,
                                                        CScoreTablePool& tables);
  // Whether training reads word pairs.
  bool ReadsPairs() const;
  // Chooses among the candidates, learns the thresholds and fits the
  // scorer on the training documents read into m_vocabulary; closes the
  // progress window.
  void Learn(CClassifierEngine& engine, const std::vector<STermDocument>& documents);
  // Scores and decides the documents; closes the progress window.
  SPredictionSet Decide(CClassifierEngine& engine, const std::vector<STermDocument>& documents) const;
  // One document's prediction from its row of a table of scores.
  SDocumentPrediction Predict(const STermDocument& document, const SScoreTable& table, size_t row) const;

  std::unique_ptr<ISoundScorer> m_prototype;  // gives the candidates
  std::unique_ptr<ISoundScorer> m_scorer;     // the chosen one, fitted
  SSoundOptions m_options;                    // as given, "auto" included
  SSoundOptions m_chosen;
  size_t m_candidates = 0;
  size_t m_gridSize = 0;
  size_t m_foldRepeats = 1;
  bool m_choiceSkipped = false;
  bool m_pairsSearched = false;  // whether the folds chose between pairs and none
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
  bool m_readTestDuringFit = false;
  // Reads m_vocabulary: let go of (waited for) before anything changes it.
  std::unique_ptr<CTestReadAhead> m_testReadAhead;
};
