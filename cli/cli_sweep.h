#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/sweep.h"  // kSweepHeader, the rows' CSV
#include "cli/cli_options.h"

// What `sortilo-cli sweep` varies: inclusive ranges; a range left out stays
// at the setting.
struct SSweepRanges {
  std::optional<std::pair<int, int>> k;
  std::optional<std::pair<int, int>> minOccurrences;
  std::optional<std::pair<int, int>> minWordLength;
};

extern const char* const kSweepHelp;

// Parses the sweep's arguments: the run options (without the output files)
// and the three ranges. Returns nothing and sets `error` when they are not
// understood.
std::optional<std::pair<CliOptions, SSweepRanges>> ParseSweepOptions(const std::vector<std::string>& args,
                                                                    std::string& error);

// Runs the algorithm once per setting of the ranges (RunSettingsSweep) and
// prints one CSV row per setting on `out` (docs/reports.md), messages and
// progress on `err`. Gives the exit status.
int RunSweep(const CliOptions& options, const SSweepRanges& ranges, std::FILE* out, std::FILE* err);

// The subcommand: parses, then runs.
int RunSweepCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
