/*
 * Holds the fixed table of subcommands, in the order the help lists them, and looks one up by
 * name.
 */
#include "cli/subcommands.h"

#include "cli/cli_classify.h"
#include "cli/cli_compare.h"
#include "cli/cli_cross_validation.h"
#include "cli/cli_import.h"
#include "cli/cli_sweep.h"
#include "cli/cli_merge.h"
#include "cli/cli_train.h"

const std::vector<SSubcommand>& Subcommands() {
  // A function-local static, built once on the first call; FindSubcommand returns pointers into
  // it, which stay valid for the rest of the process.
  static const std::vector<SSubcommand> all = {
      {"import", "pretvara ozna\xC4\x8D" "eni tekst (mape, CSV, Reuters-21578, SMART) u korpus", RunImportCommand},
      {"classify", "klasificira nove dokumente nakon u\xC4\x8D" "enja", RunClassifyCommand},
      {"train", "u\xC4\x8Di klasifikator i zapisuje ga u datoteku modela", RunTrainCommand},
      {"merge", "zbraja djelomi\xC4\x8Dne modele naivnog Bayesa u jedan", RunMergeCommand},
      {"sweep", "jedan algoritam preko raspona postavki, CSV po postavci", RunSweepCommand},
      {"evaluate", "unakrsna provjera na datoteci za u\xC4\x8D" "enje (preklopi, srednja vrijednost, devijacija)",
       RunEvaluateCommand},
      {"compare", "uspore\xC4\x91uje dvije izvedbe iz datoteka predvi\xC4\x91" "anja (McNemarov test)", RunCompareCommand},
      {"history", "ispisuje zapam\xC4\x87" "ene izvedbe", RunHistoryCommand},
  };
  return all;
}

const SSubcommand* FindSubcommand(std::string_view name) {
  for (const auto& subcommand : Subcommands()) {
    // An exact, case-sensitive match; an unknown name gives null.
    if (name == subcommand.name) return &subcommand;
  }
  return nullptr;
}
