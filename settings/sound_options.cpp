/*
 * Converts the sound classifiers' options to and from text. Each enum or number has a Name
 * function that writes it and a Parse function that reads the same words back.
 * SerializeSoundOptions writes every key through the Names, and ParseSoundOptions reads key=value
 * lines through the Parses. Each Parse leaves its target untouched on a value it does not know, so
 * a bad line keeps the base's value. LoadSoundOptions and SaveSoundOptions wrap these around the
 * size-limited reader and the atomic writer.
 */
#include "settings/sound_options.h"

#include "fileio/atomic_output.h"
#include "fileio/safe_input.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The largest options file read: a few hundred bytes are written.
constexpr uint64_t kMaxSoundOptionsBytes = 64 * 1024;

// Strips spaces and tabs at both ends and a trailing '\r', so lines from a file with CRLF endings
// still match their keys; inner spaces stay.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The whole text must be a base-10 int32 within low..high. Inputs like '5x', an empty text or an
// out-of-range value return false and leave out unchanged; from_chars accepts a leading '-' but
// not '+'.
bool ParseInt(std::string_view text, int32_t low, int32_t high, int32_t& out) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

// Case-sensitive: 'True' or 'DA' is not read, and out keeps its value.
bool ParseBool(std::string_view text, bool& out) {
  if (text == "1" || text == "true" || text == "da") return out = true, true;
  if (text == "0" || text == "false" || text == "ne") return out = false, true;
  return false;
}

}  // namespace

// Zero is rejected, so kAutoAlpha (0.0) can only come from the word 'auto'.
std::optional<double> ParseAlpha(std::string_view text) {
  if (text == "auto") return SSoundOptions::kAutoAlpha;
  // Locale-free: digits, one optional '.', digits.
  double value = 0.0, scale = 0.0;
  bool digits = false;
  for (const char ch : text) {
    if (ch >= '0' && ch <= '9') {
      digits = true;
      // scale stays 0 until the '.', so earlier digits build the integer part and later ones add
      // tenths, hundredths and so on. Example: '0.25' gives 0.2, then 0.25. A second '.' fails
      // because scale is no longer 0; '5.' and '.5' are accepted.
      if (scale == 0.0) {
        value = value * 10 + (ch - '0');
      } else {
        value += (ch - '0') * scale;
        scale /= 10;
      }
    } else if (ch == '.' && scale == 0.0) {
      scale = 0.1;
    } else {
      return std::nullopt;
    }
  }
  // digits rules out '' and '.'; the value test rules out '0' and '0.000'.
  if (!digits || !(value > 0.0) || value > 1e6) return std::nullopt;
  return value;
}

namespace {

// %.6g keeps six significant digits, so 0.3 prints as '0.3' and 1.0 as '1'. snprintf follows the C
// locale's decimal point, hence the comma replacement.
std::string FormatDouble(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  std::string text = buffer;
  for (char& ch : text) {
    if (ch == ',') ch = '.';  // a locale with a decimal comma
  }
  return text;
}

}  // namespace

// The exact comparison works because ParseAlpha never returns kAutoAlpha for a number.
std::string AlphaName(double alpha) {
  return alpha == SSoundOptions::kAutoAlpha ? std::string("auto") : FormatDouble(alpha);
}

// OneVsRest shares the return after the switch, which also answers any value no case names;
// DecisionName and VoteName do the same for Auto.
const char* BayesModelName(SSoundOptions::BayesModel model) {
  switch (model) {
    case SSoundOptions::BayesModel::Auto:
      return "auto";
    case SSoundOptions::BayesModel::Complement:
      return "complement";
    case SSoundOptions::BayesModel::Multinomial:
      return "multinomial";
    case SSoundOptions::BayesModel::OneVsRest:
      break;
  }
  return "one-vs-rest";
}

const char* BayesModelTitle(SSoundOptions::BayesModel model) {
  switch (model) {
    case SSoundOptions::BayesModel::Auto:
      return "automatski";
    case SSoundOptions::BayesModel::Complement:
      return "komplementarni";
    case SSoundOptions::BayesModel::Multinomial:
      return "multinomni";
    case SSoundOptions::BayesModel::OneVsRest:
      break;
  }
  return "jedan protiv ostalih";
}

// Matches exactly, case included, against BayesModelName, so the written and the accepted names
// are the same strings. model keeps its value when nothing matches.
bool ParseBayesModel(std::string_view name, SSoundOptions::BayesModel& model) {
  for (const auto candidate : {SSoundOptions::BayesModel::OneVsRest, SSoundOptions::BayesModel::Complement,
                               SSoundOptions::BayesModel::Multinomial, SSoundOptions::BayesModel::Auto}) {
    if (name == BayesModelName(candidate)) {
      model = candidate;
      return true;
    }
  }
  return false;
}

const char* DecisionName(SSoundOptions::Decision decision) {
  switch (decision) {
    case SSoundOptions::Decision::Multi:
      return "multi";
    case SSoundOptions::Decision::Single:
      return "single";
    case SSoundOptions::Decision::Auto:
      break;
  }
  return "auto";
}

bool ParseDecision(std::string_view name, SSoundOptions::Decision& decision) {
  for (const auto candidate :
       {SSoundOptions::Decision::Multi, SSoundOptions::Decision::Single, SSoundOptions::Decision::Auto}) {
    if (name == DecisionName(candidate)) {
      decision = candidate;
      return true;
    }
  }
  return false;
}

const char* VoteName(SSoundOptions::Vote vote) {
  switch (vote) {
    case SSoundOptions::Vote::Similarity:
      return "similarity";
    case SSoundOptions::Vote::Squared:
      return "squared";
    case SSoundOptions::Vote::Auto:
      break;
  }
  return "auto";
}

bool ParseVote(std::string_view name, SSoundOptions::Vote& vote) {
  for (const auto candidate : {SSoundOptions::Vote::Similarity, SSoundOptions::Vote::Squared, SSoundOptions::Vote::Auto}) {
    if (name == VoteName(candidate)) {
      vote = candidate;
      return true;
    }
  }
  return false;
}

// -1 and 0 are the auto and all markers; ParseKnnFeatures admits numbers only from 1, so a number
// never collides with either.
std::string KnnFeaturesName(int32_t features) {
  if (features == SSoundOptions::kAutoFeatures) return "auto";
  if (features == SSoundOptions::kAllFeatures) return "all";
  return std::to_string(features);
}

bool ParseKnnFeatures(std::string_view text, int32_t& features) {
  if (text == "auto") return features = SSoundOptions::kAutoFeatures, true;
  if (text == "all") return features = SSoundOptions::kAllFeatures, true;
  return ParseInt(text, 1, 10000000, features);
}

// Works in integer hundredths, so the result depends on neither the locale nor floating-point
// rounding.
bool ParseCentroidWeight(std::string_view text, int32_t& hundredths) {
  if (text == "auto") return hundredths = SSoundOptions::kAutoCentroid, true;
  // Locale-free: "0", "1", "0.", "0.5", "0.75", "1.0", "1.00".
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return false;
  // The first digit gives 0 or 100. Up to two digits after the '.' add tens and units: '0.75'
  // gives 70 + 5 = 75, '0.' gives 0, and '1.05' gives 105, which fails the check below.
  int32_t value = (text[0] - '0') * 100;
  if (text.size() > 1) {
    if (text[1] != '.' || text.size() > 4) return false;
    int32_t scale = 10;
    for (const char ch : text.substr(2)) {
      if (ch < '0' || ch > '9') return false;
      value += (ch - '0') * scale;
      scale /= 10;
    }
  }
  if (value > 100) return false;
  hundredths = value;
  return true;
}

// The inverse of ParseCentroidWeight: 75 gives '0.' + '7' + '5' = '0.75', 50 gives '0.5', 5 gives
// '0.05'. The auto marker is tested first so that -1 is not written as '0'.
std::string CentroidWeightName(int32_t hundredths) {
  if (hundredths == SSoundOptions::kAutoCentroid) return "auto";
  if (hundredths <= 0) return "0";
  if (hundredths >= 100) return "1";
  std::string text = "0." + std::to_string(hundredths / 10);
  if (hundredths % 10 != 0) text += std::to_string(hundredths % 10);
  return text;
}

namespace {

// The option tokens of a setting that is off, on or "auto".
struct SToggleTokens {
  const char* off;
  const char* on;
};
constexpr SToggleTokens kScoresTokens{"raw", "standardised"};
// kIdfTokens also serves the centroid-scale option.
constexpr SToggleTokens kIdfTokens{"off", "on"};
constexpr SToggleTokens kPairsTokens{"no", "yes"};
constexpr SToggleTokens kWeightsTokens{"idf", "idf-chi"};

const char* TokenOf(SSoundOptions::Toggle toggle, const SToggleTokens& tokens) {
  switch (toggle) {
    case SSoundOptions::Toggle::Off: return tokens.off;
    case SSoundOptions::Toggle::On: return tokens.on;
    case SSoundOptions::Toggle::Auto: break;
  }
  return "auto";
}

// Tries the three values through TokenOf, so the accepted words are exactly the written ones.
bool ParseToken(std::string_view name, const SToggleTokens& tokens, SSoundOptions::Toggle& toggle) {
  for (const auto value : {SSoundOptions::Toggle::Off, SSoundOptions::Toggle::On, SSoundOptions::Toggle::Auto}) {
    if (name == TokenOf(value, tokens)) return toggle = value, true;
  }
  return false;
}

}  // namespace

const char* BayesScoresName(SSoundOptions::Toggle standardise) { return TokenOf(standardise, kScoresTokens); }
bool ParseBayesScores(std::string_view name, SSoundOptions::Toggle& standardise) {
  return ParseToken(name, kScoresTokens, standardise);
}

const char* BayesIdfName(SSoundOptions::Toggle idf) { return TokenOf(idf, kIdfTokens); }
bool ParseBayesIdf(std::string_view name, SSoundOptions::Toggle& idf) { return ParseToken(name, kIdfTokens, idf); }

const char* KnnWeightsName(SSoundOptions::Toggle chi) { return TokenOf(chi, kWeightsTokens); }
bool ParseKnnWeights(std::string_view name, SSoundOptions::Toggle& chi) { return ParseToken(name, kWeightsTokens, chi); }

const char* KnnCentroidScaleName(SSoundOptions::Toggle scale) { return TokenOf(scale, kIdfTokens); }
bool ParseKnnCentroidScale(std::string_view name, SSoundOptions::Toggle& scale) {
  return ParseToken(name, kIdfTokens, scale);
}

const char* WordPairsName(SSoundOptions::Toggle pairs) { return TokenOf(pairs, kPairsTokens); }
bool ParseWordPairs(std::string_view name, SSoundOptions::Toggle& pairs) {
  return ParseToken(name, kPairsTokens, pairs);
}

namespace {

// The file writes bayes.tfidf and bayes.idf as 1, 0 or auto and reads them back through
// ParseToggle, which also accepts true/false and da/ne.
const char* ToggleName(SSoundOptions::Toggle toggle) {
  return toggle == SSoundOptions::Toggle::Auto ? "auto" : toggle == SSoundOptions::Toggle::On ? "1" : "0";
}

// "auto", or a truth value as ParseBool reads it; anything else leaves `toggle`.
void ParseToggle(std::string_view value, SSoundOptions::Toggle& toggle) {
  bool on = false;
  if (value == "auto") toggle = SSoundOptions::Toggle::Auto;
  else if (ParseBool(value, on)) toggle = on ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Off;
}

// Used for bayes.min-occurrences and knn.k, whose number parsers start at 1, so a number never
// prints as 'auto'.
std::string NumberName(int32_t value) {
  return value == SSoundOptions::kAutoNumber ? std::string("auto") : std::to_string(value);
}

// A number from `low` to `high`, or "auto" (kAutoNumber).
bool ParseNumberOrAuto(std::string_view text, int32_t low, int32_t high, int32_t& out) {
  if (text == "auto") return out = SSoundOptions::kAutoNumber, true;
  return ParseInt(text, low, high, out);
}

}  // namespace

namespace {

// Each word rule's option token, its Croatian title and its name in the
// reports, in EWordRule's order.
struct SWordRuleText {
  EWordRule rule;
  const char* name;
  const char* title;
  const char* reports;
};
constexpr SWordRuleText kWordRules[] = {
    {EWordRule::Faithful, "faithful", "kao izvorna ina\xE8ica", "a-z and 0-9 between spaces"},
    {EWordRule::Letters, "letters", "slova i znamenke", "letters and digits"},
    {EWordRule::Spaced, "spaced", "slova i znamenke izme\xF0u razmaka", "letters and digits between spaces"},
};

// Searches by rule rather than indexing; a value with no entry gets the first entry's texts.
const SWordRuleText& WordRuleText(EWordRule words) {
  for (const auto& text : kWordRules) {
    if (text.rule == words) return text;
  }
  return kWordRules[0];
}

}  // namespace

const char* WordRuleName(EWordRule words) { return WordRuleText(words).name; }

// Exact match on the option token; words keeps its value otherwise.
bool ParseWordRule(std::string_view name, EWordRule& words) {
  for (const auto& text : kWordRules) {
    if (name == text.name) return words = text.rule, true;
  }
  return false;
}

const char* WordRuleTitle(EWordRule words) { return WordRuleText(words).title; }

const char* WordRuleForReports(EWordRule words) { return WordRuleText(words).reports; }

// Writes every option, one key per line, after a '#' line that the parser skips. The parser
// accepts keys in any order, so this order only serves a human reader.
std::string SerializeSoundOptions(const SSoundOptions& o) {
  std::string text = "# Sortilo: options of the sound classifier variants\n";
  text += std::string("bayes.model=") + BayesModelName(o.bayesModel) + "\n";
  text += "bayes.alpha=" + AlphaName(o.alpha) + "\n";
  text += std::string("bayes.tfidf=") + ToggleName(o.bayesTfIdf) + "\n";
  text += std::string("bayes.idf=") + ToggleName(o.bayesIdf) + "\n";
  text += "bayes.min-occurrences=" + NumberName(o.bayesMinOccurrences) + "\n";
  text += std::string("bayes.scores=") + BayesScoresName(o.bayesStandardise) + "\n";
  text += "knn.k=" + NumberName(o.k) + "\n";
  text += std::string("knn.vote=") + VoteName(o.vote) + "\n";
  // sublinearTf, knnMinOccurrences, folds, the rule and minWordLength have no auto value and are
  // written as they stand.
  text += std::string("knn.sublinear-tf=") + (o.sublinearTf ? "1" : "0") + "\n";
  text += "knn.min-occurrences=" + std::to_string(o.knnMinOccurrences) + "\n";
  text += "knn.features=" + KnnFeaturesName(o.knnFeatures) + "\n";
  text += "knn.centroid=" + CentroidWeightName(o.knnCentroid) + "\n";
  text += std::string("knn.weights=") + KnnWeightsName(o.knnChiWeights) + "\n";
  text += std::string("knn.centroid-scale=") + KnnCentroidScaleName(o.knnCentroidScale) + "\n";
  text += std::string("decision=") + DecisionName(o.decision) + "\n";
  text += "folds=" + std::to_string(o.folds) + "\n";
  text += std::string("rule=") + (o.useStopWords ? "stopwords" : "length") + "\n";
  text += "min-word-length=" + std::to_string(o.minWordLength) + "\n";
  text += std::string("words=") + WordRuleName(o.words) + "\n";
  text += std::string("word-pairs=") + WordPairsName(o.wordPairs) + "\n";
  return text;
}

// Starts from SSoundOptions' defaults.
SSoundOptions ParseSoundOptions(std::string_view text) { return ParseSoundOptions(text, SSoundOptions()); }

SSoundOptions ParseSoundOptions(std::string_view text, const SSoundOptions& base) {
  SSoundOptions o = base;
  // Splits on '\n'; a last line without one is taken whole and empties text, which ends the loop.
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    const std::string_view line = Trim(text.substr(0, lf));
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    // Only the first '=' splits, so a value may contain '='. A '#' counts only at the start of the
    // trimmed line: 'folds=5 # note' gives the value '5 # note', which ParseInt rejects, so folds
    // stays as it was.
    const size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    // If a key appears twice, the later good value wins. Keys that match no branch are passed
    // over.
    if (key == "bayes.model") {
      ParseBayesModel(value, o.bayesModel);
    } else if (key == "bayes.alpha") {
      if (const auto alpha = ParseAlpha(value)) o.alpha = *alpha;
    } else if (key == "bayes.tfidf") {
      ParseToggle(value, o.bayesTfIdf);
    } else if (key == "bayes.idf") {
      ParseToggle(value, o.bayesIdf);
    } else if (key == "bayes.scores") {
      ParseBayesScores(value, o.bayesStandardise);
    } else if (key == "bayes.min-occurrences") {
      // The ranges start at 1, so a 0 here can only come from 'auto'.
      ParseNumberOrAuto(value, 1, 1000, o.bayesMinOccurrences);
    } else if (key == "knn.k") {
      ParseNumberOrAuto(value, 1, 1000, o.k);
    } else if (key == "knn.vote") {
      ParseVote(value, o.vote);
    } else if (key == "knn.sublinear-tf") {
      ParseBool(value, o.sublinearTf);
    } else if (key == "knn.min-occurrences") {
      ParseInt(value, 1, 1000, o.knnMinOccurrences);
    } else if (key == "knn.features") {
      ParseKnnFeatures(value, o.knnFeatures);
    } else if (key == "knn.centroid") {
      ParseCentroidWeight(value, o.knnCentroid);
    } else if (key == "knn.weights") {
      ParseKnnWeights(value, o.knnChiWeights);
    } else if (key == "knn.centroid-scale") {
      ParseKnnCentroidScale(value, o.knnCentroidScale);
    } else if (key == "decision") {
      ParseDecision(value, o.decision);
    } else if (key == "folds") {
      ParseInt(value, 2, 20, o.folds);
    } else if (key == "rule") {
      // Any other word keeps useStopWords as it was.
      if (value == "stopwords") o.useStopWords = true;
      if (value == "length") o.useStopWords = false;
    } else if (key == "min-word-length") {
      ParseInt(value, 0, 100, o.minWordLength);
    } else if (key == "words") {
      ParseWordRule(value, o.words);
    } else if (key == "word-pairs") {
      ParseWordPairs(value, o.wordPairs);
    }
  }
  return o;
}

// problem is cleared first, so a non-empty problem afterwards always means a warning.
SSoundOptions LoadSoundOptions(const std::string& path, std::string* problem) {
  if (problem != nullptr) problem->clear();
  const SInputText input = ReadInputFile(path, kMaxSoundOptionsBytes);
  // A missing file yields the defaults with no warning.
  if (input.error == EInputError::NotFound) return {};
  // Any other failure also yields the defaults, plus the warning. The literals are split after hex
  // escapes because an escape absorbs every hex digit that follows; without the split, the 'e' and
  // 'a' after them would join the escape.
  if (!input.Ok()) {
    // "Upozorenje: postavke-varijante.ini nije moguće pročitati (...); koriste
    // se zadane postavke poboljšane inačice."
    if (problem != nullptr) {
      *problem = "Upozorenje: " + path + " nije mogu\xE6" "e pro\xE8itati (" +
                 InputErrorReason(input.error, input.sysError, input.limit) +
                 "); koriste se zadane postavke pobolj\x9A" "ane ina\xE8ice.";
    }
    return {};
  }
  // The text, at most 64 KiB, is parsed over the defaults.
  return ParseSoundOptions(input.text);
}

// error receives WriteFileAtomically's result even on success, when it is 0.
bool SaveSoundOptions(const std::string& path, const SSoundOptions& options, int* error) {
  // Through the atomic writer: two saves at once give one whole file or the
  // other, never a mixture, and a failed save leaves the old file.
  const int failure = WriteFileAtomically(path, SerializeSoundOptions(options));
  if (error != nullptr) *error = failure;
  return failure == 0;
}
