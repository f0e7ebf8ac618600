#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// A subcommand of the batch runner ("sortilo-cli NAME ..."): it gets the
// arguments after its name and returns the exit status.
struct SSubcommand {
  const char* name;
  const char* summary;  // one line for the general help (UTF-8)
  int (*run)(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
};

// The subcommand of that name, or null.
const SSubcommand* FindSubcommand(std::string_view name);
// Every subcommand, for the help text.
const std::vector<SSubcommand>& Subcommands();
