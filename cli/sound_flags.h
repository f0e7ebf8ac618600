#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/sound_options.h"

// The batch runner's options of the sound variants. Each is applied over
// the options file ("postavke-varijante.ini") only when it is given.
struct SoundCliFlags {
  bool sound = false;  // --variant sound (default: faithful)
  std::optional<double> alpha;
  std::optional<SSoundOptions::BayesModel> bayesModel;
  std::optional<bool> tfidf;
  std::optional<bool> sublinearTf;
  std::optional<SSoundOptions::Decision> decision;
  std::optional<int> folds;
  std::optional<int32_t> knnFeatures;
  std::optional<SSoundOptions::Vote> vote;
  std::optional<int32_t> knnCentroid;  // hundredths
  std::optional<SSoundOptions::Toggle> knnWeights;  // On: idf times ln(1 + chi-square)
  std::optional<SSoundOptions::Toggle> knnCentroidScale;  // On: centroid cosines scaled per category
  std::optional<SSoundOptions::Toggle> bayesScores;  // On: standardised
  std::optional<SSoundOptions::Toggle> bayesIdf;
  std::optional<EWordRule> words;
  std::optional<SSoundOptions::Toggle> wordPairs;
};

enum class SoundFlagResult { NotMine, Taken, Bad };

// Applies one parsed option (long name without "--", its value) if it is a
// sound-variant option; sets `error` (UTF-8) for a bad value.
SoundFlagResult ParseSoundFlag(std::string_view name, const std::string& value, SoundCliFlags& flags,
                               std::string& error);

// Applies the given flags, and the word rules, k and minimum occurrences
// given on the command line, over `options`.
void ApplySoundFlags(const SoundCliFlags& flags, std::optional<bool> useStopWords, std::optional<int> minWordLength,
                     std::optional<int> minOccurrences, std::optional<int> k, SSoundOptions& options);

// The options file of the sound variants ("postavke-varijante.ini"); a file
// that is there but cannot be read gives the defaults and a warning on
// standard error.
SSoundOptions LoadSoundOptionsFile();
