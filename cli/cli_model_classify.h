#pragma once

#include <cstdio>
#include <string>
#include <vector>

// True when the classify arguments name a model file (--model before any "--").
bool NamesModel(const std::vector<std::string>& args);

// "sortilo-cli classify --model FILE [options] [FILE...]": classifies with a
// model file; returns the exit status.
int RunModelClassifyCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
