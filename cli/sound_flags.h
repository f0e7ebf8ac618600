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
};

enum class SoundFlagResult { NotMine, Taken, Bad };

// Parses one option if it is a sound-variant option. `value` is the
// option's value (from "--name=value" or the next argument), or nothing
// when there is none; `usedValue` tells whether the option took it.
SoundFlagResult ParseSoundFlag(std::string_view name, const std::optional<std::string>& value, SoundCliFlags& flags,
                               bool& usedValue, std::string& error);

// Applies the given flags, and the word rules, k and minimum occurrences
// given on the command line, over `options`.
void ApplySoundFlags(const SoundCliFlags& flags, std::optional<bool> useStopWords, std::optional<int> minWordLength,
                     std::optional<int> minOccurrences, std::optional<int> k, SSoundOptions& options);

extern const char* const kSoundCliUsage;
