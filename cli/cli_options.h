#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/gnu_options.h"
#include "cli/sound_flags.h"

// The options of a classification run, shared by the plain run and the
// subcommands that train and classify.
struct CliOptions {
  std::string directory;  // -C DIR
  bool knn = false;       // --algorithm knn
  bool knnPlain = false;  // --knn-plain: the reference scan instead of the indexed search
  std::optional<int> dataset;
  std::optional<bool> useStopWords;  // --rule stopwords|length
  std::optional<int> minWordLength;
  std::optional<int> minOccurrences;
  std::optional<int> k;
  std::string trainFile;  // --train: a corpus of the user's own
  std::string testFile;   // --test
  std::string name;       // --name: its name (UTF-8 as given)
  bool writeLearned = false;
  bool writeResults = false;
  bool time = false;
  bool saveSettings = false;
  bool allowEmpty = false;  // --allow-empty: run without stop words or on a corpus with no records
  bool help = false;
  bool version = false;
  std::string reportPath;       // --report FILE (.csv or .json)
  std::string predictionsPath;  // --predictions FILE
  std::optional<int> threads;   // --threads N (default: one per core)
  SoundCliFlags sound;  // --variant and the sound variants' options
};

// What an option meant to the run options.
enum class EOptionUse { Applied, NotMine, Invalid };

// The options every run takes.
std::span<const SOptionSpec> RunOptionSpecs();

// Applies one parsed run option; sets `error` (UTF-8) for a bad value.
EOptionUse ApplyRunOption(const SParsedOption& option, CliOptions& options, std::string& error);

// The largest k of a variant: 15 for the faithful one, 1000 for the sound one.
constexpr int KMaximum(bool sound) { return sound ? 1000 : 15; }
// The message for a k (or a k range, `range`) outside the variant's range (UTF-8).
std::string KRangeText(bool sound, bool range);
// False (with `error`) when --k lies outside the range of the chosen variant.
bool CheckKRange(const CliOptions& options, std::string& error);

// Checks what only the whole set can tell (--train with --test, ...).
bool CheckRunOptions(const CliOptions& options, std::string& error);

// Parses the arguments of a plain run (without the program name). Returns
// nothing and sets `error` when they are not understood.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);

// The short usage line and the full help of a plain run (UTF-8).
extern const char* const kCliUsage;
extern const char* const kCliHelp;
