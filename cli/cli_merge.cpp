// sortilo-cli merge: adds the naive Bayes counts of shards into one model.
#include "cli/cli_merge.h"

#include <filesystem>
#include <string>
#include <vector>

#include "bayes/bayes_model.h"
#include "cli/cli_run.h"
#include "cli/files_named_twice.h"
#include "cli/gnu_options.h"
#include "engine/text_output.h"
#include "model/model_file.h"
#include "model/sha256.h"
#include "settings/codepage.h"

namespace {

// Short usage line that `bad` appends after each argument error.
const char* const kMergeUsage = "Upotreba: sortilo-cli merge --model DATOTEKA DIO...   (sortilo-cli merge --help)\n";

const char* const kMergeHelp =
    "Upotreba: sortilo-cli merge --model DATOTEKA DIO...\n"
    "\n"
    "Zbraja djelomi\xC4\x8Dne modele izvornog naivnog Bayesa (\"sortilo-cli train --partial\",\n"
    "svaki nau\xC4\x8D" "en na jednom dijelu datoteke za u\xC4\x8D" "enje) u jedan model: broj\n"
    "dokumenata po kategoriji i pojavljivanja rije\xC4\x8Di po kategoriji, pa uklanja\n"
    "rijetke rije\xC4\x8Di i ra\xC4\x8Duna vjerojatnosti kao u\xC4\x8D" "enje na cijeloj datoteci.\n"
    "Dijelovi navedeni redom kojim slijede u datoteci daju model jednak u\xC4\x8D" "enju na\n"
    "cijeloj datoteci (i datoteku nau\xC4\x8D" "enih podataka bajt za bajt). Dijelovi moraju\n"
    "imati iste postavke i stop rije\xC4\x8Di.\n"
    "\n"
    "Opcije:\n"
    "  --model DATOTEKA        model koji treba zapisati (obavezno)\n"
    "  -h, --help              ova pomo\xC4\x87\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti ili dijelovi razli\xC4\x8Ditih postavki\n"
    "  2  dio nije mogu\xC4\x87" "e pro\xC4\x8Ditati, ili je --model jedan od dijelova (tada se\n"
    "     ni\xC5\xA1ta ne pi\xC5\xA1" "e)\n"
    "  3  model nije mogu\xC4\x87" "e zapisati\n"
    "  5  nema dovoljno memorije\n"
    "  8  dio je odbijen (nije djelomi\xC4\x8Dni model, krnj je, o\xC5\xA1te\xC4\x87" "en ili novijeg formata)\n";

// Shards can be summed only when stop-word use, minimum word length, minimum occurrence count and
// the stop-word list are all equal. Training file names, sizes and record counts may differ.
bool SameSettings(const SModelInfo& a, const SModelInfo& b) {
  return a.useStopWords == b.useStopWords && a.minWordLength == b.minWordLength &&
         a.minOccurrences == b.minOccurrences && a.stopWords == b.stopWords;
}

}  // namespace

// Steps run in order: argument checks, refusal of shared or repeated file names, loading and
// adding each shard in command-line order, then finishing and writing. The model file is written
// only at the end, so a failure at any earlier step writes nothing.
int RunMergeCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const std::vector<SOptionSpec> specs = {{"model", 0, true}, {"help", 'h', false}};
  std::string error;
  const auto bad = [&](const std::string& text) {
    std::fprintf(err, "sortilo-cli merge: %s\n%s", text.c_str(), kMergeUsage);
    return static_cast<int>(kCliBadArguments);
  };
  const auto parsed = ParseGnuOptions(args, specs, error);
  if (!parsed) return bad(error);
  std::string modelPath;
  for (const auto& option : parsed->options) {
    if (option.name == "help") {
      std::fputs(kMergeHelp, out);
      return kCliOk;
    }
    // A repeated --model keeps its last value. Help returns as soon as it is met, wherever it
    // appears.
    modelPath = option.value;
  }
  if (modelPath.empty()) return bad("nedostaje --model DATOTEKA");
  // A model is a binary file, never standard output: "-" would be a file of that name.
  if (modelPath == "-") return bad("opcija --model tra\xC5\xBEi ime datoteke; model se ne pi\xC5\xA1" "e na standardni izlaz");
  if (parsed->positional.empty()) return bad("nedostaje barem jedan dio");
  std::vector<SNamedFile> files;
  for (const auto& part : parsed->positional) files.push_back({part, "dio", false});
  files.push_back({modelPath, "--model", true});
  if (FileNamedTwiceRefused(files, err)) return kCliFileNamedTwice;
  if (OutputCannotBeWrittenRefused(files, err)) return kCliWriteFailed;
  // A part named twice (by any name or link) would count its documents twice.
  for (size_t i = 0; i < parsed->positional.size(); ++i) {
    for (size_t j = i + 1; j < parsed->positional.size(); ++j) {
      const std::string& a = parsed->positional[i];
      const std::string& b = parsed->positional[j];
      if (!FindFileNamedTwice({{a, "dio", true}, {b, "dio", false}})) continue;
      // "Dio X naveden je dvaput (i kao Y); njegovi bi se dokumenti brojali dvaput; ništa nije zapisano."
      std::fprintf(err,
                   "Dio %s naveden je dvaput (i kao %s); njegovi bi se dokumenti brojali dvaput; ni\xC5\xA1ta nije "
                   "zapisano.\n",
                   a.c_str(), b.c_str());
      return kCliFileNamedTwice;
    }
  }

  CBayesModel sum;
  SModelInfo info;
  CSha256 shardHashes;
  bool first = true;
  for (const auto& path : parsed->positional) {
    const SModelLoad load = LoadModelFile(path);
    if (!load.Ok()) {
      std::fprintf(err, "%s\n", cp1250::ToUtf8(ModelErrorMessage(cp1250::FromUtf8(path), load)).c_str());
      // A load failure maps to an exit status: out of memory, unreadable, or any other refusal.
      if (load.error == EModelError::OutOfMemory) return kCliOutOfMemory;
      return load.error == EModelError::Unreadable ? kCliCorpusMissing : kCliModelRefused;
    }
    const SModelInfo& shard = load.model->info;
    if (!shard.partial) {
      // "%s nije djelomični model (sortilo-cli train --partial)"
      std::fprintf(err, "sortilo-cli merge: %s nije djelomi\xC4\x8Dni model (sortilo-cli train --partial)\n", path.c_str());
      return kCliModelRefused;
    }
    // The first shard supplies the shared settings. Its training file, byte count and record count
    // are cleared so that the additions below count every shard, the first included.
    if (first) {
      info = shard;
      info.trainingFile.clear();
      info.trainingBytes = 0;
      info.records = 0;
    } else if (!SameSettings(info, shard)) {
      return bad("dio " + path + " nau\xC4\x8D" "en je s druga\xC4\x8Dijim postavkama ili stop rije\xC4\x8Dima");
    }
    // AddBayesCounts fails when a summed count would not fit in 32 bits, as the message states;
    // nothing has been written at that point.
    if (!AddBayesCounts(sum, *load.model->bayes)) {
      std::fprintf(err, "sortilo-cli merge: zbroj brojeva prelazi 32 bita (%s)\n", path.c_str());
      return kCliModelRefused;
    }
    // Training file names are joined with '+', so shards trained on a and b give "a+b".
    if (!first) info.trainingFile += '+';
    info.trainingFile += shard.trainingFile;
    info.trainingBytes += shard.trainingBytes;
    info.records += shard.records;
    // The merged training hash is SHA-256 over the shards' raw training hashes in command-line
    // order. The same shards listed in another order therefore get a different hash.
    shardHashes.Update(std::string_view(reinterpret_cast<const char*>(shard.trainingSha256.data()),
                                        shard.trainingSha256.size()));
    first = false;
  }
  // Finishing runs once, on the summed counts, with the minOccurrences that all shards share, so
  // the threshold applies to totals and not to each shard's counts.
  FinishBayesCounts(sum, info.minOccurrences);
  // The result is marked as no longer partial, so classify accepts it, and as merged.
  info.partial = false;
  info.merged = true;
  info.trainingSha256 = shardHashes.Finish();
  info.date = UtcNow();
  info.programVersion = ProgramVersion();
  // Only the Bayes counts are passed; the two other model arguments are null.
  const std::string bytes = EncodeModel(info, &sum, nullptr, nullptr);
  const int failure = SaveModelFile(modelPath, bytes);
  if (failure != 0) {
    std::fprintf(err, "%s\n", cp1250::ToUtf8(CannotWriteMessage(cp1250::FromUtf8(modelPath), failure)).c_str());
    return kCliWriteFailed;
  }
  std::fprintf(out, "Model: %s (naivni Bayes, izvorna ina\xC4\x8Dica, spojeno dijelova: %zu), %zu bajtova, %d zapisa u\xC4\x8D" "enja\n",
               modelPath.c_str(), parsed->positional.size(), bytes.size(), info.records);
  // A failed flush or an error on `out` turns a written model into kCliWriteFailed, since the
  // summary line was not delivered.
  if (std::fflush(out) != 0 || std::ferror(out)) return kCliWriteFailed;
  return kCliOk;
}
