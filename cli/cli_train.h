#pragma once

#include <cstdio>
#include <string>
#include <vector>

// "sortilo-cli train [run options] --model FILE [--partial]": trains and
// writes a model file; returns the exit status.
int RunTrainCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
