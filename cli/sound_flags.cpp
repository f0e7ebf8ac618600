/*
 * Handles the sound variant's command-line flags in two steps. ParseSoundFlag turns one option
 * name and its value into a field of SoundCliFlags, where an empty field means the flag was not
 * given. ApplySoundFlags later copies only the given fields, together with a few general options
 * passed separately, onto SSoundOptions. Options loaded by LoadSoundOptionsFile therefore stay
 * unless a flag overrides them. ParseSoundFlag answers NotMine for names it does not handle, so
 * the caller can pass them to other handlers.
 */
#include "cli/sound_flags.h"

#include <cstdio>

#include "cli/gnu_options.h"
#include "settings/codepage.h"

SoundFlagResult ParseSoundFlag(std::string_view name, const std::string& value, SoundCliFlags& flags,
                               std::string& error) {
  // Sets the message and returns Bad; fields set by earlier flags are kept.
  const auto bad = [&](const char* text) {
    error = text;
    return SoundFlagResult::Bad;
  };
  if (name == "variant") {
    // Any other value is refused and leaves flags.sound as it was.
    if (value == "sound") flags.sound = true;
    else if (value == "faithful") flags.sound = false;
    else return bad("opcija --variant prima faithful ili sound");
  } else if (name == "alpha") {
    // The result is stored even when parsing fails, so a bad --alpha also clears an earlier valid
    // one before the error is returned; --folds works the same way.
    flags.alpha = ParseAlpha(value);
    if (!flags.alpha) return bad("opcija --alpha prima auto ili broj ve\xC4\x87i od 0, najvi\xC5\xA1" "e 1000000 (npr. 0.5)");
  } else if (name == "bayes-model") {
    // Here the value is parsed into a local and stored only on success, so a bad value leaves an
    // earlier valid one in place; the flags below do the same.
    SSoundOptions::BayesModel model{};
    if (!ParseBayesModel(value, model)) return bad("opcija --bayes-model prima auto, one-vs-rest, complement ili multinomial");
    flags.bayesModel = model;
  } else if (name == "decision") {
    SSoundOptions::Decision decision{};
    if (!ParseDecision(value, decision)) return bad("opcija --decision prima auto, multi ili single");
    flags.decision = decision;
  } else if (name == "knn-vote") {
    SSoundOptions::Vote vote{};
    if (!ParseVote(value, vote)) return bad("opcija --knn-vote prima auto, similarity ili squared");
    flags.vote = vote;
  } else if (name == "folds") {
    // Two to twenty folds, both ends included.
    flags.folds = ParseIntInRange(value, 2, 20);
    if (!flags.folds) return bad("opcija --folds prima broj od 2 do 20");
  } else if (name == "knn-features") {
    int32_t features = 0;
    if (!ParseKnnFeatures(value, features)) return bad("opcija --knn-features prima auto, all ili broj od 1 do 10000000");
    flags.knnFeatures = features;
  } else if (name == "knn-centroid") {
    int32_t weight = 0;
    if (!ParseCentroidWeight(value, weight)) return bad("opcija --knn-centroid prima auto ili broj od 0 do 1 (npr. 0.75)");
    flags.knnCentroid = weight;
  } else if (name == "knn-weights") {
    SSoundOptions::Toggle weights{};
    if (!ParseKnnWeights(value, weights)) return bad("opcija --knn-weights prima auto, idf ili idf-chi");
    flags.knnWeights = weights;
  } else if (name == "knn-centroid-scale") {
    SSoundOptions::Toggle scale{};
    if (!ParseKnnCentroidScale(value, scale)) return bad("opcija --knn-centroid-scale prima auto, on ili off");
    flags.knnCentroidScale = scale;
  } else if (name == "bayes-scores") {
    SSoundOptions::Toggle scores{};
    if (!ParseBayesScores(value, scores)) return bad("opcija --bayes-scores prima auto, raw ili standardised");
    flags.bayesScores = scores;
  } else if (name == "bayes-idf") {
    SSoundOptions::Toggle idf{};
    if (!ParseBayesIdf(value, idf)) return bad("opcija --bayes-idf prima auto, on ili off");
    flags.bayesIdf = idf;
  } else if (name == "words") {
    EWordRule words{};
    if (!ParseWordRule(value, words)) return bad("opcija --words prima spaced, letters ili faithful");
    flags.words = words;
  } else if (name == "word-pairs") {
    SSoundOptions::Toggle pairs{};
    if (!ParseWordPairs(value, pairs)) return bad("opcija --word-pairs prima auto, yes ili no");
    flags.wordPairs = pairs;
  } else if (name == "tfidf" || name == "no-tfidf") {
    // The positive and negative switches share one field, so the one handled last is the one that
    // stays.
    flags.tfidf = name == "tfidf";
  } else if (name == "sublinear-tf" || name == "no-sublinear-tf") {
    flags.sublinearTf = name == "sublinear-tf";
  } else {
    // Names not handled here change neither flags nor error.
    return SoundFlagResult::NotMine;
  }
  return SoundFlagResult::Taken;
}

void ApplySoundFlags(const SoundCliFlags& flags, std::optional<bool> useStopWords, std::optional<int> minWordLength,
                     std::optional<int> minOccurrences, std::optional<int> k, SSoundOptions& options) {
  if (flags.alpha) options.alpha = *flags.alpha;
  if (flags.bayesModel) options.bayesModel = *flags.bayesModel;
  // The switch becomes On or Off; the loaded value, which may be Auto, is kept only when neither
  // switch was given.
  if (flags.tfidf) options.bayesTfIdf = *flags.tfidf ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Off;
  if (flags.vote) options.vote = *flags.vote;
  if (flags.sublinearTf) options.sublinearTf = *flags.sublinearTf;
  if (flags.decision) options.decision = *flags.decision;
  if (flags.folds) options.folds = *flags.folds;
  if (flags.knnFeatures) options.knnFeatures = *flags.knnFeatures;
  if (flags.knnCentroid) options.knnCentroid = *flags.knnCentroid;
  // Some flags land in fields with other names: --knn-weights sets knnChiWeights and
  // --bayes-scores sets bayesStandardise.
  if (flags.knnWeights) options.knnChiWeights = *flags.knnWeights;
  if (flags.knnCentroidScale) options.knnCentroidScale = *flags.knnCentroidScale;
  if (flags.bayesScores) options.bayesStandardise = *flags.bayesScores;
  if (flags.bayesIdf) options.bayesIdf = *flags.bayesIdf;
  if (flags.words) options.words = *flags.words;
  if (flags.wordPairs) options.wordPairs = *flags.wordPairs;
  if (useStopWords) options.useStopWords = *useStopWords;
  if (minWordLength) options.minWordLength = *minWordLength;
  // One minimum occurrence count sets both the Bayes and the kNN minimum.
  if (minOccurrences) options.bayesMinOccurrences = options.knnMinOccurrences = *minOccurrences;
  if (k) options.k = *k;
}

SSoundOptions LoadSoundOptionsFile() {
  std::string problem;
  // A problem is printed on stderr in UTF-8, converted from the code page, and the options are
  // still returned, so it does not stop the run.
  SSoundOptions options = LoadSoundOptions(kSoundOptionsFileName, &problem);
  if (!problem.empty()) std::fprintf(stderr, "%s\n", cp1250::ToUtf8(problem).c_str());
  return options;
}
