#pragma once

#include <cstdio>

#include "cli/cli_options.h"
#include "engine/sinks.h"
#include "settings/postavke.h"

// A sound-variant run of the batch runner in the current directory: the
// options file (or the defaults) with the command line over it, one
// training (threshold learning included) and one classification of the
// chosen algorithm, and its summary on `out`. `settings` gives the corpus
// and the stop-word file (--train and --test a corpus of the user's own).
// Returns an exit status of cli_run.h.
int RunSoundCli(const CliOptions& options, const CPostavke& settings, IMessageSink& messages, IProgressSink& progress,
                std::FILE* out, std::FILE* err);
