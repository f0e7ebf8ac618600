#pragma once

#include <cstdio>

#include "cli/cli_options.h"
#include "settings/postavke.h"

class IMessageSink;

// Exit statuses of the batch runner.
enum CliStatus : int {
  kCliOk = 0,
  kCliBadArguments = 1,
  kCliCorpusMissing = 2,  // a corpus file could not be read
  kCliFileNamedTwice = 2,  // one file named as two outputs, or as an output and an input
  kCliWriteFailed = 3,
  kCliEmptyInput = 4,  // no stop words, or a corpus without records (unless --allow-empty)
  kCliOutOfMemory = 5,
  kCliOutputFailed = 7,  // standard output could not be written
  kCliModelRefused = 8,  // a model file that is not one, damaged, or of a newer format
  kCliBadInput = 9,       // input lines or records that could not be classified
};

class CClassifierEngine;

// Points the engine at the corpus of the user's own that the options name, if any.
void ApplyCorpusOptions(const CliOptions& options, CClassifierEngine& engine);

// True (after a message) when the stop-word rule is on, its file could not
// be read and --allow-empty was not given: the run stops with kCliEmptyInput.
bool StopWordsRefused(const CClassifierEngine& engine, const CPostavke& settings, const CliOptions& options,
                      IMessageSink& messages);
// True (after a message) when the last pass read a file without a single
// record and --allow-empty was not given.
bool NoRecordsRefused(const CClassifierEngine& engine, bool training, const CliOptions& options,
                      IMessageSink& messages);

// What every run sets before its work: the -C folder as the working
// directory (false after a message on `err`) and the worker threads of
// --threads.
bool PrepareRun(const CliOptions& options, std::FILE* err);

// One training and one classification, as the algorithm's menu dialog runs
// them, in the current (or -C) directory. The summary goes to `out`,
// messages and progress to `err`.
int RunCli(const CliOptions& options, std::FILE* out, std::FILE* err);

// The settings a run starts from: "postavke.data" (or the defaults), the
// options applied, values out of range clamped (each with a warning).
CPostavke RunSettings(const CliOptions& options, IMessageSink& messages);
