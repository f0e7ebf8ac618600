#include "cli/cli_options.h"

#include <charconv>

const char* const kCliUsage =
    "usage: sortilo-cli [-C DIR] [--algorithm nb|knn] [--dataset 0|1|2] [--rule length|stopwords]\n"
    "                   [--min-word-length N] [--min-occurrences N] [--k N] [--write-learned]\n"
    "                   [--write-results] [--time] [--save-settings] [--knn-plain]\n"
    "                   [--variant faithful|sound] [--bayes-model M] [--alpha X] [--tfidf|--no-tfidf]\n"
    "                   [--sublinear-tf|--no-sublinear-tf] [--decision multi|single] [--folds N]\n";

namespace {
std::optional<int> ToInt(const std::string& text, int lowest, int highest) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}
}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error) {
  CliOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    const auto number = [&](int lowest, int highest) -> std::optional<int> {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      auto parsed = ToInt(*text, lowest, highest);
      if (!parsed) error = arg + " takes a number from " + std::to_string(lowest) + " to " + std::to_string(highest);
      return parsed;
    };
    if (arg == "-C") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      options.directory = *text;
    } else if (arg == "--algorithm") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      if (*text == "nb") options.knn = false;
      else if (*text == "knn") options.knn = true;
      else {
        error = "--algorithm takes nb or knn";
        return std::nullopt;
      }
    } else if (arg == "--dataset") {
      if (!(options.dataset = number(0, 2))) return std::nullopt;
    } else if (arg == "--rule") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      if (*text == "length") options.useStopWords = false;
      else if (*text == "stopwords") options.useStopWords = true;
      else {
        error = "--rule takes length or stopwords";
        return std::nullopt;
      }
    } else if (arg == "--min-word-length") {
      if (!(options.minWordLength = number(2, 10))) return std::nullopt;
    } else if (arg == "--min-occurrences") {
      if (!(options.minOccurrences = number(1, 7))) return std::nullopt;
    } else if (arg == "--k") {
      // The sound k-NN goes further than the faithful one's 15.
      if (!(options.k = number(1, 1000))) return std::nullopt;
    } else if (arg == "--write-learned") {
      options.writeLearned = true;
    } else if (arg == "--write-results") {
      options.writeResults = true;
    } else if (arg == "--time") {
      options.time = true;
    } else if (arg == "--save-settings") {
      options.saveSettings = true;
    } else if (arg == "--knn-plain") {
      options.knnPlain = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else {
      bool usedValue = false;
      const auto next = i + 1 < args.size() ? std::optional<std::string>(args[i + 1]) : std::nullopt;
      switch (ParseSoundFlag(arg, next, options.sound, usedValue, error)) {
        case SoundFlagResult::Taken:
          if (usedValue) ++i;
          break;
        case SoundFlagResult::Bad:
          return std::nullopt;
        case SoundFlagResult::NotMine:
          error = "unknown argument " + arg;
          return std::nullopt;
      }
    }
  }
  if (!options.sound.sound && options.k && *options.k > 15) {
    error = "--k takes a number from 1 to 15";
    return std::nullopt;
  }
  return options;
}
