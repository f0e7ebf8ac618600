#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/word_rule.h"

// The options of the sound classifier variants (log-space naive Bayes and
// cosine k-NN with learned multi-label decisions). They are kept apart from
// the settings record of the faithful classifiers and stored in their own
// small text file beside "postavke.data". A setting left at "auto" (its
// default) is chosen by cross-validation on the training file, among the
// values of SSoundGrid; one given a value stays at it.
struct SSoundOptions {
  enum class BayesModel { OneVsRest, Complement, Multinomial, Auto };
  enum class Decision { Multi, Single, Auto };
  enum class Toggle { Off, On, Auto };
  // How each of the k nearest votes for its categories.
  enum class Vote { Similarity, Squared, Auto };
  static constexpr double kAutoAlpha = 0.0;
  static constexpr int32_t kAutoNumber = 0;  // k, minimum occurrences

  // Naive Bayes.
  // one-vs-rest: per category, a multinomial model of its documents against
  // one of all other documents, scored by the log odds; complement: Rennie
  // et al.'s weight-normalised complement model; multinomial: the textbook
  // model, posterior scores.
  BayesModel bayesModel = BayesModel::Auto;
  double alpha = kAutoAlpha;            // Lidstone smoothing, > 0
  Toggle bayesTfIdf = Toggle::Auto;     // ln(1 + tf) * idf, length-normalised
  // Whether the tf-idf transform weighs by the idf at all (off: ln(1 + tf)
  // scaled to unit length). On a small training file the document
  // frequencies are few and the idf they give is noisy. Means nothing
  // without the transform; "auto" lets cross-validation choose.
  Toggle bayesIdf = Toggle::Auto;
  int32_t bayesMinOccurrences = kAutoNumber;  // words occurring fewer times in training are dropped
  // Whether a document's log scores are standardised (minus their mean over
  // the categories, over their standard deviation) before the thresholds:
  // a threshold then means the same for a long document and a short one,
  // and for a model fitted on all the training file as for the fold models
  // it was learned on. Decisions of the best category alone do not change
  // with it; "auto" lets cross-validation choose for multi-label decisions
  // and stays off for single ones.
  Toggle bayesStandardise = Toggle::Auto;

  // k-NN.
  int32_t k = kAutoNumber;
  Vote vote = Vote::Auto;
  bool sublinearTf = true;  // 1 + ln(tf) instead of tf
  int32_t knnMinOccurrences = 1;
  // Which words the vectors keep: kAllFeatures (every word), N > 0 (the N
  // words most associated with some category by the chi-square of their
  // document frequencies), or kAutoFeatures: cross-validation on the
  // training set chooses among every word and the best kFeatureCandidates
  // (those below the size of the vocabulary).
  static constexpr int32_t kAutoFeatures = -1;
  static constexpr int32_t kAllFeatures = 0;
  static constexpr int32_t kFeatureCandidate = 5000;
  static constexpr int32_t kFeatureCandidates[] = {kFeatureCandidate, 10000};
  int32_t knnFeatures = kAutoFeatures;
  // How much of a category's score comes from the cosine of the document
  // and the category's centroid (the normalised sum of its training
  // vectors) rather than from the neighbours' votes, in hundredths (0: the
  // votes alone, 100: the centroid alone). The centroid speaks for
  // categories with few documents, which few neighbours represent.
  static constexpr int32_t kAutoCentroid = -1;
  int32_t knnCentroid = kAutoCentroid;
  // How a word's weight in the vectors is scaled: by its idf alone (Off), or
  // by the idf times ln(1 + the largest chi-square of the word against some
  // category), worked out on the fitted documents (On): a word that goes
  // with a category counts for more, one spread evenly over the categories
  // for less. "auto": cross-validation chooses.
  Toggle knnChiWeights = Toggle::Auto;
  // Whether each category's centroid cosine is scaled by the square root of
  // the mean, over all categories, of how near the fitted documents come to
  // their own category's centroid, over that mean for this category (each
  // document measured against the centroid of the others, on the fitted
  // documents only). A small category of alike documents has a tight
  // centroid that any document sharing one of its few words comes near;
  // a large and varied one a diffuse centroid that even its own documents
  // stay far from. "auto": cross-validation chooses.
  Toggle knnCentroidScale = Toggle::Auto;

  // Both.
  // multi: per-category thresholds learned by cross-validation; single: the
  // best category; auto: multi when some training document has several
  // categories, else single.
  Decision decision = Decision::Auto;
  int32_t folds = 5;                    // cross-validation folds of the training set, 2 to 20
  bool useStopWords = true;             // the stop-word rule (false: the length rule)
  int32_t minWordLength = 2;            // the length rule's minimum (words must be longer)
  // Which bytes make words: the faithful classifiers' words (a-z and 0-9
  // between spaces), the same split with every letter of the code page, or
  // runs of the code page's letters and digits.
  EWordRule words = EWordRule::Spaced;
  // Whether two words next to each other in a document (stop words left
  // out first) also make a term of their own, "interest rates" beside
  // "interest" and "rates". Only pairs that occur at least twice in the
  // training file are kept. "auto": cross-validation chooses.
  Toggle wordPairs = Toggle::Auto;

  bool operator==(const SSoundOptions&) const = default;
};

// The values cross-validation chooses among for a setting left at "auto".
// Small on purpose: each is a value the literature uses for text, and the
// grid is cheap because the folds share their work (one reading, counts per
// fold shared by every smoothing, one neighbour search per fold for every k).
struct SSoundGrid {
  static constexpr SSoundOptions::BayesModel kBayesModels[] = {
      SSoundOptions::BayesModel::OneVsRest, SSoundOptions::BayesModel::Complement,
      SSoundOptions::BayesModel::Multinomial};
  static constexpr double kAlphas[] = {0.01, 0.03, 0.1, 0.3, 1.0};
  static constexpr SSoundOptions::Toggle kTfIdf[] = {SSoundOptions::Toggle::Off, SSoundOptions::Toggle::On};
  static constexpr SSoundOptions::Toggle kIdf[] = {SSoundOptions::Toggle::On, SSoundOptions::Toggle::Off};
  static constexpr int32_t kBayesMinOccurrences[] = {1, 2, 3, 5};
  static constexpr SSoundOptions::Toggle kStandardise[] = {SSoundOptions::Toggle::On, SSoundOptions::Toggle::Off};
  static constexpr int32_t kKs[] = {5, 10, 20, 30, 45, 60};
  static constexpr int32_t kCentroidWeights[] = {0, 50, 75, 90};  // hundredths
  static constexpr SSoundOptions::Vote kVotes[] = {SSoundOptions::Vote::Similarity, SSoundOptions::Vote::Squared};
  static constexpr SSoundOptions::Toggle kChiWeights[] = {SSoundOptions::Toggle::Off, SSoundOptions::Toggle::On};
  static constexpr SSoundOptions::Toggle kCentroidScales[] = {SSoundOptions::Toggle::Off, SSoundOptions::Toggle::On};
  static constexpr SSoundOptions::Toggle kWordPairs[] = {SSoundOptions::Toggle::Off, SSoundOptions::Toggle::On};
};

// "one-vs-rest", "complement", "multinomial", "auto": the names in the
// file and on the command line; likewise the others.
const char* BayesModelName(SSoundOptions::BayesModel model);
// "jedan protiv ostalih", "komplementarni", "multinomni": the names a user reads.
const char* BayesModelTitle(SSoundOptions::BayesModel model);
bool ParseBayesModel(std::string_view name, SSoundOptions::BayesModel& model);
const char* DecisionName(SSoundOptions::Decision decision);  // "multi", "single", "auto"
bool ParseDecision(std::string_view name, SSoundOptions::Decision& decision);
const char* VoteName(SSoundOptions::Vote vote);  // "similarity", "squared", "auto"
bool ParseVote(std::string_view name, SSoundOptions::Vote& vote);
// Naive Bayes' scores: "raw" (Off), "standardised" (On), "auto".
const char* BayesScoresName(SSoundOptions::Toggle standardise);
bool ParseBayesScores(std::string_view name, SSoundOptions::Toggle& standardise);
// Whether the tf-idf transform weighs by the idf: "on", "off", "auto".
const char* BayesIdfName(SSoundOptions::Toggle idf);
bool ParseBayesIdf(std::string_view name, SSoundOptions::Toggle& idf);
// k-NN's word weights: "idf" (Off), "idf-chi" (On), "auto".
const char* KnnWeightsName(SSoundOptions::Toggle chi);
bool ParseKnnWeights(std::string_view name, SSoundOptions::Toggle& chi);
// Whether k-NN's centroid cosines are scaled per category: "off", "on", "auto".
const char* KnnCentroidScaleName(SSoundOptions::Toggle scale);
bool ParseKnnCentroidScale(std::string_view name, SSoundOptions::Toggle& scale);
// Word pairs: "no" (Off), "yes" (On), "auto".
const char* WordPairsName(SSoundOptions::Toggle pairs);
bool ParseWordPairs(std::string_view name, SSoundOptions::Toggle& pairs);

// "spaced", "letters", "faithful": the names in the file and on the command line.
const char* WordRuleName(EWordRule words);
bool ParseWordRule(std::string_view name, EWordRule& words);
// "slova i znamenke", "kao izvorna inačica": the names a user reads (code page 1250).
const char* WordRuleTitle(EWordRule words);
// The rule as the reports' algorithm name gives it ("letters and digits").
const char* WordRuleForReports(EWordRule words);

// "auto", "all" or a number of words from 1 to 10,000,000: the names in
// the file and on the command line.
std::string KnnFeaturesName(int32_t features);
bool ParseKnnFeatures(std::string_view text, int32_t& features);

// A centroid weight: "auto" or a number from 0 to 1 with at most two
// decimals ("0.75"), in hundredths; as the file and the summary write it.
bool ParseCentroidWeight(std::string_view text, int32_t& hundredths);
std::string CentroidWeightName(int32_t hundredths);

// A smoothing value: digits with at most one '.', above 0 and up to 1e6,
// or "auto" (kAutoAlpha).
std::optional<double> ParseAlpha(std::string_view text);
// A smoothing value as the file and the summary write it ("auto" for kAutoAlpha).
std::string AlphaName(double alpha);

inline constexpr const char* kSoundOptionsFileName = "postavke-varijante.ini";

// The file's text: UTF-8, one "key=value" a line, every option.
std::string SerializeSoundOptions(const SSoundOptions& options);

// Reads "key=value" lines over the defaults (or over `base`); comments
// ('#'), unknown keys, bad or out-of-range values and other lines are
// ignored, so every option ends up valid.
SSoundOptions ParseSoundOptions(std::string_view text);
SSoundOptions ParseSoundOptions(std::string_view text, const SSoundOptions& base);

// The options in the file at `path`, or the defaults when there is no such
// file or it cannot be read (a folder, a FIFO, a file over 64 KiB, no
// permission). In the second case `problem`, when given, receives the
// user's warning (code page 1250); it is left empty otherwise.
SSoundOptions LoadSoundOptions(const std::string& path, std::string* problem = nullptr);

// Writes the file through a temporary file in the same folder renamed into
// place. Returns false, leaving any old file as it was, when that fails.
bool SaveSoundOptions(const std::string& path, const SSoundOptions& options, int* error = nullptr);
