#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The options of the sound classifier variants (log-space naive Bayes and
// cosine k-NN with learned multi-label decisions). They are kept apart from
// the settings record of the faithful classifiers and stored in their own
// small text file beside "postavke.data". The defaults were chosen by
// cross-validation on the training files (see docs/performance.md).
struct SSoundOptions {
  enum class BayesModel { OneVsRest, Complement, Multinomial };
  enum class Decision { Multi, Single };

  // Naive Bayes.
  // one-vs-rest: per category, a multinomial model of its documents against
  // one of all other documents, scored by the log odds (the best on the
  // training folds); complement: Rennie et al.'s weight-normalised
  // complement model; multinomial: the textbook model, posterior scores.
  BayesModel bayesModel = BayesModel::OneVsRest;
  double alpha = 0.1;               // Lidstone smoothing, > 0
  bool bayesTfIdf = false;          // ln(1 + tf) * idf, length-normalised (suits the complement model)
  int32_t bayesMinOccurrences = 3;  // words occurring fewer times in training are dropped

  // k-NN.
  int32_t k = 60;
  bool sublinearTf = true;  // 1 + ln(tf) instead of tf
  int32_t knnMinOccurrences = 1;
  // Which words the vectors keep: kAllFeatures (every word), N > 0 (the N
  // words most associated with some category by the chi-square of their
  // document frequencies), or kAutoFeatures: cross-validation on the
  // training set chooses between every word and the kFeatureCandidate best.
  static constexpr int32_t kAutoFeatures = -1;
  static constexpr int32_t kAllFeatures = 0;
  static constexpr int32_t kFeatureCandidate = 5000;
  int32_t knnFeatures = kAutoFeatures;

  // Both.
  Decision decision = Decision::Multi;  // multi: per-category thresholds learned by cross-validation
  int32_t folds = 5;                    // cross-validation folds of the training set, 2 to 20
  bool useStopWords = true;             // the stop-word rule (false: the length rule)
  int32_t minWordLength = 2;            // the length rule's minimum (words must be longer)

  bool operator==(const SSoundOptions&) const = default;
};

// "one-vs-rest", "complement", "multinomial": the names in the file and on the command line.
const char* BayesModelName(SSoundOptions::BayesModel model);
// "jedan protiv ostalih", "komplementarni", "multinomni": the names a user reads.
const char* BayesModelTitle(SSoundOptions::BayesModel model);
bool ParseBayesModel(std::string_view name, SSoundOptions::BayesModel& model);

// "auto", "all" or a number of words from 1 to 10,000,000: the names in
// the file and on the command line.
std::string KnnFeaturesName(int32_t features);
bool ParseKnnFeatures(std::string_view text, int32_t& features);

// A smoothing value: digits with at most one '.', above 0 and up to 1e6.
std::optional<double> ParseAlpha(std::string_view text);

inline constexpr const char* kSoundOptionsFileName = "postavke-varijante.ini";

// The file's text: UTF-8, one "key=value" a line, every option.
std::string SerializeSoundOptions(const SSoundOptions& options);

// Reads "key=value" lines over the defaults; comments ('#'), unknown keys,
// bad or out-of-range values and other lines are ignored, so every option
// ends up valid.
SSoundOptions ParseSoundOptions(std::string_view text);

// The options in the file at `path`, or the defaults when it cannot be read
// (a missing file, a folder, a file over 64 KiB).
SSoundOptions LoadSoundOptions(const std::string& path);

// Writes the file through a temporary file in the same folder renamed into
// place. Returns false, leaving any old file as it was, when that fails.
bool SaveSoundOptions(const std::string& path, const SSoundOptions& options);
