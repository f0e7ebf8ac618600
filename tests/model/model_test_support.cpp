/*
 * Trains one of four classifiers (faithful or sound, naive Bayes or k-NN) through the engine on a
 * corpus folder. It records what that run decided and scored for each test record, then encodes
 * the trained model into file bytes, so tests can compare a loaded model against its own training
 * run. Faithful models are attached to the engine's model pointers, then trained and classified by
 * the engine and rescored text by text. Sound classifiers train and classify through their own
 * interface. The engine keeps a pointer to the local settings, so both live only for this call.
 */
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include "bayes/bayes_document.h"
#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "evaluation/classification_results.h"
#include "knn/knn_document.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "model/model_file.h"
#include "settings/postavke.h"
#include "settings/sound_options.h"
#include "sound/sound_classifier.h"
#include "tests/support/record_texts.h"
#include "tests/support/test_support.h"

model_testing::STrainedRun model_testing::TrainAndClassify(const std::filesystem::path& folder, int dataset, bool knn,
                                                            bool sound, const SSoundOptions& options) {
  STrainedRun run;
  CNullProgressSink progress;
  // Collects every message the engine emits; the end of the function expects none.
  testing_support::CRecordingMessages messages;
  CClassifierEngine engine(progress, messages);
  engine.SetCorpusFolder(folder.string());
  CPostavke settings;
  settings.m_nDataset = dataset;
  // Only a sound run takes stop words and minimum word length from `options`; faithful runs keep
  // the settings' defaults.
  if (sound) {
    settings.m_bUseStopWords = options.useStopWords ? 1 : 0;
    settings.m_nMinWordLength = options.minWordLength;
  }
  engine.m_pPostavke = &settings;
  engine.LoadStopWords();

  {
    auto reader = CLineReader::OpenFile(engine.CorpusPath(false));
    EXPECT_NE(reader, nullptr);
    // A missing corpus file yields a run with empty bytes, which callers refuse with
    // ASSERT_FALSE(bytes.empty()).
    if (!reader) return run;
    run.texts = testing_support::RecordTexts(*reader, true);
  }

  SModelInfo info;
  info.algorithm = knn ? EModelAlgorithm::Knn : EModelAlgorithm::Bayes;
  info.variant = sound ? EModelVariant::Sound : EModelVariant::Faithful;
  info.programVersion = ProgramVersion();
  info.useStopWords = settings.m_bUseStopWords != 0;
  info.minWordLength = settings.m_nMinWordLength;
  info.minOccurrences = settings.m_nMinOccurrences;
  info.k = settings.m_nK;
  info.stopWords = engine.m_lstStopWords;
  info.corpusName = engine.CorpusDisplayName();
  info.date = UtcNow();
  info.trainingFile = "training.txt";
  const CWordFilter filter = engine.WordFilter();

  if (sound) {
    const auto classifier = knn ? MakeSoundKnn(options) : MakeSoundBayes(options);
    classifier->KeepFittedDocuments(true);
    EXPECT_TRUE(classifier->Train(engine));
    const auto predictions = classifier->Classify(engine);
    EXPECT_TRUE(predictions.has_value());
    if (!predictions) return run;
    for (const auto& document : predictions->documents) {
      std::string decision;
      // One category stands alone, while several each get a trailing ";", e.g. {"a","b"} gives
      // "a;b;".
      for (const auto& name : document.decided) decision += document.decided.size() > 1 ? name + ";" : name;
      run.decisions.push_back(decision);
      SDocumentScores scores;
      scores.decision = decision;
      for (const auto& [name, score] : document.scores) scores.ranked.push_back({name, score});
      run.scores.push_back(scores);
    }
    TakeSoundSettings(*classifier, knn, settings.m_nK, info);
    run.bytes = EncodeModel(info, nullptr, nullptr, classifier.get());
  } else if (knn) {
    CKnnModel model;
    engine.m_pKnnModel = &model;
    engine.TrainKnn();
    const auto results = engine.ClassifyKnn();
    for (const auto& outcome : results->m_lstDocuments) run.decisions.push_back(outcome->m_strClassified);
    // The engine's results hold only the category string, so scores come from the trained model
    // with the same filter, k and minimum occurrences.
    for (const auto& text : run.texts) {
      run.scores.push_back(ScoreKnnDocument(model, filter, text, settings.m_nK, settings.m_nMinOccurrences));
    }
    run.bytes = EncodeModel(info, nullptr, &model, nullptr);
  } else {
    CBayesModel model;
    engine.m_pBayesModel = &model;
    engine.TrainBayes();
    const auto results = engine.ClassifyBayes();
    for (const auto& outcome : results->m_lstDocuments) run.decisions.push_back(outcome->m_strClassified);
    for (const auto& text : run.texts) run.scores.push_back(ScoreBayesDocument(model, filter, text));
    run.bytes = EncodeModel(info, &model, nullptr, nullptr);
  }
  EXPECT_TRUE(messages.messages.empty());
  // A short classification would misalign decisions with texts in the comparisons.
  EXPECT_EQ(run.decisions.size(), run.texts.size());
  return run;
}
