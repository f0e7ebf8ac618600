#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document_scores.h"
#include "engine/tokenizer.h"
#include "engine/word_map.h"

class CBayesModel;
class CKnnModel;
class CSoundClassifier;

enum class EModelAlgorithm : uint8_t { Bayes = 0, Knn = 1 };
enum class EModelVariant : uint8_t { Faithful = 0, Sound = 1 };

// What a model file says about itself: what it is, where it came from and
// the settings it was trained with. Text fields are code page 1250 except
// the file name (bytes as the system gave them) and the date (ASCII).
struct SModelInfo {
  EModelAlgorithm algorithm = EModelAlgorithm::Bayes;
  EModelVariant variant = EModelVariant::Faithful;
  bool partial = false;  // a shard's unpruned naive Bayes counts, for merge
  bool merged = false;   // made by adding shards together
  std::string programVersion;
  // Provenance: the training file.
  std::string trainingFile;
  uint64_t trainingBytes = 0;
  std::array<uint8_t, 32> trainingSha256{};
  int32_t records = 0;
  std::string date;        // "2026-12-15T18:40:00Z"
  std::string corpusName;  // the name figures and files show
  // The settings: word rule, minimum of occurrences, k, and the sound
  // variants' options of the chosen classifier as their file writes them.
  bool useStopWords = true;
  int32_t minWordLength = 4;
  int32_t minOccurrences = 3;
  int32_t k = 3;
  std::string soundOptions;
  std::vector<std::string> stopWords;
};

// A trained classifier with everything it needs to classify: one of the
// four models and the word filter it was trained with.
class CTrainedModel {
 public:
  CTrainedModel();
  ~CTrainedModel();
  CTrainedModel(const CTrainedModel&) = delete;
  CTrainedModel& operator=(const CTrainedModel&) = delete;

  SModelInfo info;
  std::unique_ptr<CBayesModel> bayes;      // faithful naive Bayes
  std::unique_ptr<CKnnModel> knn;          // faithful k-NN
  std::unique_ptr<CSoundClassifier> sound;  // either sound variant

  // Indexes info.stopWords for the word filter; call after changing them.
  void IndexStopWords();
  CWordFilter Filter() const;
  // One text (code page 1250) judged as the training run would judge a
  // test record: the decided category string and the ranked scores. The
  // faithful models keep running scores, so one thread at a time.
  SDocumentScores Score(std::string_view text);
  // Whether the scores are neighbour votes (faithful k-NN: whole numbers).
  bool ScoresAreVotes() const { return knn != nullptr; }

 private:
  CWordMap<bool> m_stopWordSet;  // keys view info.stopWords
};

// "naivni Bayes", "k-NN"; "izvorna inačica", "poboljšana inačica" (code page 1250).
std::string AlgorithmName(EModelAlgorithm algorithm);
std::string VariantName(EModelVariant variant);
// The program version written into model files.
const char* ProgramVersion();
// The current time as "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcNow();
