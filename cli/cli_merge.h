#pragma once

#include <cstdio>
#include <string>
#include <vector>

// "sortilo-cli merge --model FILE SHARD...": adds partial naive Bayes models
// into one; returns the exit status.
int RunMergeCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
