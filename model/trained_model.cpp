/*
 * Builds a trained model's word filter from its settings and hands a text to whichever model it
 * holds. It also gives the names, program version and UTC time written into model files. Score
 * checks sound, then bayes, then knn, so the first one set decides, and with none it returns empty
 * scores.
 */
#include "model/trained_model.h"

#include <ctime>

#include "bayes/bayes_document.h"
#include "bayes/bayes_model.h"
#include "knn/knn_document.h"
#include "knn/knn_model.h"
#include "sound/sound_classifier.h"

#ifndef SORTILO_VERSION
#define SORTILO_VERSION "1.0"
#endif

CTrainedModel::CTrainedModel() = default;
CTrainedModel::~CTrainedModel() = default;

void CTrainedModel::IndexStopWords() {
  m_stopWordSet.Clear(info.stopWords.size());
  for (const auto& word : info.stopWords) {
    // A repeated stop word is inserted only once.
    if (m_stopWordSet.Find(word) == nullptr) m_stopWordSet.Insert(word, true);
  }
}

CWordFilter CTrainedModel::Filter() const { return CWordFilter(info.useStopWords, info.minWordLength, m_stopWordSet); }

SDocumentScores CTrainedModel::Score(std::string_view text) {
  const CWordFilter filter = Filter();
  if (sound) return sound->ScoreText(filter, text);
  if (bayes) return ScoreBayesDocument(*bayes, filter, text);
  if (knn) return ScoreKnnDocument(*knn, filter, text, info.k, info.minOccurrences);
  return {};
}

std::string AlgorithmName(EModelAlgorithm algorithm) {
  return algorithm == EModelAlgorithm::Bayes ? "naivni Bayes" : "k-NN";
}

std::string VariantName(EModelVariant variant) {
  // "izvorna inačica", "poboljšana inačica"
  return variant == EModelVariant::Faithful ? "izvorna ina\xE8ica" : "pobolj\x9A" "ana ina\xE8ica";
}

const char* ProgramVersion() { return SORTILO_VERSION; }

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  // The 20 characters of this format plus the terminator fit in 32 for four-digit years.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}
