#include "cli/subcommands.h"

#include "cli/cli_sweep.h"

const std::vector<SSubcommand>& Subcommands() {
  static const std::vector<SSubcommand> all = {
      {"sweep", "jedan algoritam preko raspona postavki, CSV po postavci", RunSweepCommand},
  };
  return all;
}

const SSubcommand* FindSubcommand(std::string_view name) {
  for (const auto& subcommand : Subcommands()) {
    if (name == subcommand.name) return &subcommand;
  }
  return nullptr;
}
