#pragma once

#include <cstdio>
#include <string>
#include <vector>

// "sortilo-cli classify [run options] [FILE...]": trains on the chosen
// training file and prints one line per document; returns the exit status.
int RunClassifyCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
