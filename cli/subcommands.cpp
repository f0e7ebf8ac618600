#include "cli/subcommands.h"

const std::vector<SSubcommand>& Subcommands() {
  static const std::vector<SSubcommand> all = {
  };
  return all;
}

const SSubcommand* FindSubcommand(std::string_view name) {
  for (const auto& subcommand : Subcommands()) {
    if (name == subcommand.name) return &subcommand;
  }
  return nullptr;
}
