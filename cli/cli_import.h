#pragma once

#include <cstdio>
#include <string>
#include <vector>

// "sortilo-cli import FORMAT SOURCE... --out DIR [options]": the arguments
// after the command name; returns the exit status.
int RunImportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
