#include "cli/sound_flags.h"

#include <charconv>

const char* const kSoundCliUsage =
    "\n"
    "Variants:\n"
    "  --variant faithful|sound   faithful (default): the classifiers as they always were, byte for byte;\n"
    "                             sound: log-space naive Bayes and cosine k-NN with multi-label decisions.\n"
    "                             A sound run reads its options from postavke-varijante.ini when it exists\n"
    "                             (--save-settings writes it) and otherwise uses its own defaults: stop-word\n"
    "                             rule, minimum occurrences 3 (naive Bayes) and 1 (k-NN), k 60; --rule,\n"
    "                             --min-word-length, --min-occurrences and --k override them when given.\n"
    "  --bayes-model one-vs-rest|complement|multinomial\n"
    "                             sound naive Bayes model (default one-vs-rest)\n"
    "  --alpha X                  Lidstone smoothing of sound naive Bayes, X > 0 (default 0.1)\n"
    "  --tfidf, --no-tfidf        ln(1 + tf) * idf, length-normalised, in sound naive Bayes (default off)\n"
    "  --sublinear-tf, --no-sublinear-tf\n"
    "                             1 + ln(tf) instead of tf in sound k-NN (default on)\n"
    "  --decision multi|single    multi (default): every category whose score passes its threshold,\n"
    "                             learned by cross-validation on the training file, and at least the best;\n"
    "                             single: the best category only\n"
    "  --folds N                  cross-validation folds for the thresholds, 2 to 20 (default 5)\n";

SoundFlagResult ParseSoundFlag(std::string_view name, const std::optional<std::string>& value, SoundCliFlags& flags,
                               bool& usedValue, std::string& error) {
  usedValue = false;
  const auto needValue = [&]() -> bool {
    if (!value) {
      error = std::string(name) + " needs a value";
      return false;
    }
    usedValue = true;
    return true;
  };
  if (name == "--variant") {
    if (!needValue()) return SoundFlagResult::Bad;
    if (*value == "sound") flags.sound = true;
    else if (*value == "faithful") flags.sound = false;
    else return error = "--variant takes faithful or sound", SoundFlagResult::Bad;
  } else if (name == "--alpha") {
    if (!needValue()) return SoundFlagResult::Bad;
    flags.alpha = ParseAlpha(*value);
    if (!flags.alpha) return error = "--alpha takes a number above 0, up to 1000000", SoundFlagResult::Bad;
  } else if (name == "--bayes-model") {
    if (!needValue()) return SoundFlagResult::Bad;
    SSoundOptions::BayesModel model{};
    if (!ParseBayesModel(*value, model)) {
      return error = "--bayes-model takes one-vs-rest, complement or multinomial", SoundFlagResult::Bad;
    }
    flags.bayesModel = model;
  } else if (name == "--decision") {
    if (!needValue()) return SoundFlagResult::Bad;
    if (*value == "multi") flags.decision = SSoundOptions::Decision::Multi;
    else if (*value == "single") flags.decision = SSoundOptions::Decision::Single;
    else return error = "--decision takes multi or single", SoundFlagResult::Bad;
  } else if (name == "--folds") {
    if (!needValue()) return SoundFlagResult::Bad;
    int folds = 0;
    const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), folds);
    if (ec != std::errc() || end != value->data() + value->size() || folds < 2 || folds > 20) {
      return error = "--folds takes a number from 2 to 20", SoundFlagResult::Bad;
    }
    flags.folds = folds;
  } else if (name == "--tfidf" || name == "--no-tfidf") {
    flags.tfidf = name == "--tfidf";
  } else if (name == "--sublinear-tf" || name == "--no-sublinear-tf") {
    flags.sublinearTf = name == "--sublinear-tf";
  } else {
    return SoundFlagResult::NotMine;
  }
  return SoundFlagResult::Taken;
}

void ApplySoundFlags(const SoundCliFlags& flags, std::optional<bool> useStopWords, std::optional<int> minWordLength,
                     std::optional<int> minOccurrences, std::optional<int> k, SSoundOptions& options) {
  if (flags.alpha) options.alpha = *flags.alpha;
  if (flags.bayesModel) options.bayesModel = *flags.bayesModel;
  if (flags.tfidf) options.bayesTfIdf = *flags.tfidf;
  if (flags.sublinearTf) options.sublinearTf = *flags.sublinearTf;
  if (flags.decision) options.decision = *flags.decision;
  if (flags.folds) options.folds = *flags.folds;
  if (useStopWords) options.useStopWords = *useStopWords;
  if (minWordLength) options.minWordLength = *minWordLength;
  if (minOccurrences) options.bayesMinOccurrences = options.knnMinOccurrences = *minOccurrences;
  if (k) options.k = *k;
}
