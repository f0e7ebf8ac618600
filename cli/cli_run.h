#pragma once

#include <cstdio>

#include "cli/cli_options.h"

// Exit statuses of the batch runner.
enum CliStatus : int { kCliOk = 0, kCliBadArguments = 1, kCliCorpusMissing = 2, kCliWriteFailed = 3, kCliOutOfMemory = 4 };

// One training and one classification, as the algorithm's menu dialog runs
// them, in the current (or -C) directory. The summary goes to `out`,
// messages and progress to `err`.
int RunCli(const CliOptions& options, std::FILE* out, std::FILE* err);
