#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "evaluation/evaluation.h"
#include "evaluation/predictions.h"

class IMessageSink;

// "sortilo-cli compare A.csv B.csv": two predictions files side by side with
// McNemar's test; returns the exit status.
int RunCompareCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
// "sortilo-cli history": the list of kept runs.
int RunHistoryCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Keeps a finished run of the batch runner in the history of runs (see
// analysis/run_history.h); a failure is only a warning on `messages`.
// `k` is left out for naive Bayes.
void RecordCliRun(const CEvaluation& evaluation, const SPredictionSet& predictions, bool knn, bool sound, int k,
                  int minOccurrences, int minWordLength, bool stopWords, IMessageSink& messages);
