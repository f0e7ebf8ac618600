#include "settings/sound_options.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool ParseInt(std::string_view text, int32_t low, int32_t high, int32_t& out) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

bool ParseBool(std::string_view text, bool& out) {
  if (text == "1" || text == "true" || text == "da") return out = true, true;
  if (text == "0" || text == "false" || text == "ne") return out = false, true;
  return false;
}

}  // namespace

std::optional<double> ParseAlpha(std::string_view text) {
  // Locale-free: digits, one optional '.', digits.
  double value = 0.0, scale = 0.0;
  bool digits = false;
  for (const char ch : text) {
    if (ch >= '0' && ch <= '9') {
      digits = true;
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
  if (!digits || !(value > 0.0) || value > 1e6) return std::nullopt;
  return value;
}

namespace {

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

const char* BayesModelName(SSoundOptions::BayesModel model) {
  switch (model) {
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
    case SSoundOptions::BayesModel::Complement:
      return "komplementarni";
    case SSoundOptions::BayesModel::Multinomial:
      return "multinomni";
    case SSoundOptions::BayesModel::OneVsRest:
      break;
  }
  return "jedan protiv ostalih";
}

bool ParseBayesModel(std::string_view name, SSoundOptions::BayesModel& model) {
  for (const auto candidate : {SSoundOptions::BayesModel::OneVsRest, SSoundOptions::BayesModel::Complement,
                               SSoundOptions::BayesModel::Multinomial}) {
    if (name == BayesModelName(candidate)) {
      model = candidate;
      return true;
    }
  }
  return false;
}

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

std::string SerializeSoundOptions(const SSoundOptions& o) {
  std::string text = "# Sortilo: options of the sound classifier variants\n";
  text += std::string("bayes.model=") + BayesModelName(o.bayesModel) + "\n";
  text += "bayes.alpha=" + FormatDouble(o.alpha) + "\n";
  text += std::string("bayes.tfidf=") + (o.bayesTfIdf ? "1" : "0") + "\n";
  text += "bayes.min-occurrences=" + std::to_string(o.bayesMinOccurrences) + "\n";
  text += "knn.k=" + std::to_string(o.k) + "\n";
  text += std::string("knn.sublinear-tf=") + (o.sublinearTf ? "1" : "0") + "\n";
  text += "knn.min-occurrences=" + std::to_string(o.knnMinOccurrences) + "\n";
  text += "knn.features=" + KnnFeaturesName(o.knnFeatures) + "\n";
  text += std::string("decision=") + (o.decision == SSoundOptions::Decision::Multi ? "multi" : "single") + "\n";
  text += "folds=" + std::to_string(o.folds) + "\n";
  text += std::string("rule=") + (o.useStopWords ? "stopwords" : "length") + "\n";
  text += "min-word-length=" + std::to_string(o.minWordLength) + "\n";
  return text;
}

SSoundOptions ParseSoundOptions(std::string_view text) {
  SSoundOptions o;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    const std::string_view line = Trim(text.substr(0, lf));
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    const size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key == "bayes.model") {
      ParseBayesModel(value, o.bayesModel);
    } else if (key == "bayes.alpha") {
      if (const auto alpha = ParseAlpha(value)) o.alpha = *alpha;
    } else if (key == "bayes.tfidf") {
      ParseBool(value, o.bayesTfIdf);
    } else if (key == "bayes.min-occurrences") {
      ParseInt(value, 1, 1000, o.bayesMinOccurrences);
    } else if (key == "knn.k") {
      ParseInt(value, 1, 1000, o.k);
    } else if (key == "knn.sublinear-tf") {
      ParseBool(value, o.sublinearTf);
    } else if (key == "knn.min-occurrences") {
      ParseInt(value, 1, 1000, o.knnMinOccurrences);
    } else if (key == "knn.features") {
      ParseKnnFeatures(value, o.knnFeatures);
    } else if (key == "decision") {
      if (value == "multi") o.decision = SSoundOptions::Decision::Multi;
      if (value == "single") o.decision = SSoundOptions::Decision::Single;
    } else if (key == "folds") {
      ParseInt(value, 2, 20, o.folds);
    } else if (key == "rule") {
      if (value == "stopwords") o.useStopWords = true;
      if (value == "length") o.useStopWords = false;
    } else if (key == "min-word-length") {
      ParseInt(value, 0, 100, o.minWordLength);
    }
  }
  return o;
}

SSoundOptions LoadSoundOptions(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > 64 * 1024) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return ParseSoundOptions(text);
}

bool SaveSoundOptions(const std::string& path, const SSoundOptions& options) {
  const std::string temporary = path + ".tmp";
  const std::string text = SerializeSoundOptions(options);
  {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
