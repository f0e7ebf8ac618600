#pragma once

#include <cstdio>
#include <string>
#include <vector>

// "sortilo-cli evaluate [options]": cross-validation of the chosen
// classifier on a training file alone; returns the exit status.
int RunEvaluateCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
