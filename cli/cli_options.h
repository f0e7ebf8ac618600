#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/sound_flags.h"

// The batch runner's command line.
struct CliOptions {
  std::string directory;  // -C DIR
  bool knn = false;       // --algorithm knn
  bool knnPlain = false;  // --knn-plain: the reference scan instead of the indexed search
  std::optional<int> dataset;
  std::optional<bool> useStopWords;  // --rule stopwords|length
  std::optional<int> minWordLength;
  std::optional<int> minOccurrences;
  std::optional<int> k;
  bool writeLearned = false;
  bool writeResults = false;
  bool time = false;
  bool saveSettings = false;
  bool help = false;
  SoundCliFlags sound;  // --variant and the sound variants' options
};

// Parses the arguments (without the program name). Returns nothing and sets
// `error` when they are not understood.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kCliUsage;
