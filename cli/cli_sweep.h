#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "settings/postavke.h"

// An inclusive range of one setting: "A-B", or "A" for A alone.
struct SSweepRange {
  int32_t first = 0;
  int32_t last = 0;
};

// The range in `text`, or nothing (and `error` set) when it is not one
// within lowest..highest with first <= last.
std::optional<SSweepRange> ParseSweepRange(std::string_view text, int32_t lowest, int32_t highest,
                                           std::string& error);

// What `sortilo-cli sweep` varies; a range left out stays at the setting.
struct SSweepSpec {
  bool knn = false;
  bool plainSearch = false;
  std::optional<SSweepRange> k;
  std::optional<SSweepRange> minOccurrences;
  std::optional<SSweepRange> minWordLength;
};

// The CSV header the sweep prints first.
extern const char* const kSweepHeader;

// Runs the algorithm once per setting of the ranges over the corpus of
// `settings` (in the working directory) and prints one CSV row per setting
// on `out` (see docs/reports.md), messages and progress on `err`. Work that
// provably gives the same results is done once: k-NN training once per word
// filter (the minimum occurrences only re-weight the vectors), and one
// neighbour search for every k. Gives the runner's exit status.
int RunSweep(const CPostavke& settings, const SSweepSpec& spec, std::FILE* out, std::FILE* err);
