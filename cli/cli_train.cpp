// sortilo-cli train: trains a classifier and writes it to a model file.
#include "cli/cli_train.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/files_named_twice.h"
#include "cli/memory_check.h"
#include "cli/gnu_options.h"
#include "cli/sound_flags.h"
#include "cli/terminal_sinks.h"
#include "engine/classifier_engine.h"
#include "fileio/file_errors.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "model/model_file.h"
#include "settings/codepage.h"
#include "settings/sound_options.h"

namespace {

// `bad` appends this line to every argument error.
const char* const kTrainUsage = "Upotreba: sortilo-cli train [OPCIJE] --model DATOTEKA   (sortilo-cli train --help)\n";

// Printed to `out` on --help.
const char* const kTrainHelp =
    "Upotreba: sortilo-cli train [OPCIJE] --model DATOTEKA\n"
    "\n"
    "U\xC4\x8Di klasifikator na datoteci za u\xC4\x8D" "enje odabranog korpusa (kao obi\xC4\x8D" "an rad)\n"
    "i zapisuje ga u datoteku modela: algoritam, ina\xC4\x8Dicu, postavke, stop rije\xC4\x8Di,\n"
    "podrijetlo (ime, veli\xC4\x8Dinu, SHA-256 i broj zapisa datoteke za u\xC4\x8D" "enje, datum)\n"
    "i nau\xC4\x8D" "ene podatke. S modelom \"sortilo-cli classify --model DATOTEKA\"\n"
    "klasificira bez korpusa i bez datoteke stop rije\xC4\x8Di (docs/model-format.md).\n"
    "\n"
    "Opcije:\n"
    "  --model DATOTEKA        datoteka modela koju treba zapisati (obavezno)\n"
    "  --partial               samo izvorni naivni Bayes: zapisuje brojeve rije\xC4\x8Di\n"
    "                          prije uklanjanja rijetkih, za \"sortilo-cli merge\"\n"
    "                          (dio datoteke za u\xC4\x8D" "enje u\xC4\x8Di se zasebno, dijelovi se\n"
    "                          zbrajaju u model)\n"
    "  -C, --directory MAPA, --dataset N, --train DATOTEKA, --name IME,\n"
    "  --rule length|stopwords, --min-word-length N, --min-occurrences N,\n"
    "  --algorithm nb|knn, --k N, --allow-empty,\n"
    "  --variant faithful|sound, --bayes-model, --alpha, --tfidf, --no-tfidf,\n"
    "  --sublinear-tf, --no-sublinear-tf, --decision multi|single, --folds,\n"
    "  --knn-vote, --knn-centroid, --bayes-scores, --bayes-idf, --words,\n"
    "  --knn-weights, --knn-centroid-scale, --word-pairs,\n"
    "  --knn-features          kao u sortilo-cli --help (pobolj\xC5\xA1" "ana ina\xC4\x8Dica sprema\n"
    "                          i odabrane postavke i nau\xC4\x8D" "ene pragove)\n"
    "  -h, --help              ova pomo\xC4\x87\n"
    "\n"
    "DATOTEKA modela i --train tra\xC5\xBE" "e se u mapi iz koje je naredba pokrenuta.\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti\n"
    "  2  datoteku korpusa nije mogu\xC4\x87" "e pro\xC4\x8Ditati, ili je --model jedna od ulaznih\n"
    "     datoteka (tada se ni\xC5\xA1ta ne pi\xC5\xA1" "e)\n"
    "  3  datoteku modela nije mogu\xC4\x87" "e zapisati\n"
    "  4  nema stop rije\xC4\x8Di ili korpus nema nijednog zapisa (bez --allow-empty)\n"
    "  5  nema dovoljno memorije\n";

// Reads the sound options file and lays the command-line flags over it, so the model records the
// same choices a sound run would use.
SSoundOptions SoundOptionsOf(const CliOptions& options) {
  SSoundOptions sound = LoadSoundOptionsFile();
  ApplySoundFlags(options.sound, options.useStopWords, options.minWordLength, options.minOccurrences, options.k, sound);
  return sound;
}

}  // namespace

// Adds --model and --partial to the run options, then refuses the options that have no meaning for
// training before anything is read.
int RunTrainCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::vector<SOptionSpec> specs(RunOptionSpecs().begin(), RunOptionSpecs().end());
  specs.push_back({"model", 0, true});
  specs.push_back({"partial", 0, false});
  std::string error;
  // Prints the error with the usage line and gives kCliBadArguments, so every argument error ends
  // the same way.
  const auto bad = [&](const std::string& text) {
    std::fprintf(err, "sortilo-cli train: %s\n%s", text.c_str(), kTrainUsage);
    return static_cast<int>(kCliBadArguments);
  };
  const auto parsed = ParseGnuOptions(args, specs, error);
  if (!parsed) return bad(error);
  CliOptions options;
  std::string modelPath;
  bool partial = false;
  for (const auto& option : parsed->options) {
    if (option.name == "model") {
      modelPath = option.value;
      continue;
    }
    if (option.name == "partial") {
      partial = true;
      continue;
    }
    // These options are refused by name before ApplyRunOption, because they concern classification
    // output or timing, which train does not produce.
    for (const char* notHere : {"test", "write-learned", "write-results", "time", "save-settings", "version",
                                "report", "predictions", "knn-plain"}) {
      if (option.name == notHere) return bad("opcija --" + std::string(notHere) + " ne vrijedi za train");
    }
    if (ApplyRunOption(option, options, error) != EOptionUse::Applied) return bad(error);
  }
  // --help is answered before the other checks, so it works with otherwise invalid arguments.
  if (options.help) {
    std::fputs(kTrainHelp, out);
    return kCliOk;
  }
  if (!parsed->positional.empty()) return bad("neo\xC4\x8D" "ekivani argument " + parsed->positional.front());
  if (modelPath.empty()) return bad("nedostaje --model DATOTEKA");
  // A model is a binary file, never standard output: "-" would be a file of that name.
  if (modelPath == "-") return bad("opcija --model tra\xC5\xBEi ime datoteke; model se ne pi\xC5\xA1" "e na standardni izlaz");
  // Only the faithful variant's bound of 15 is checked here.
  if (!options.sound.sound && options.k && *options.k > 15) return bad("opcija --k prima broj od 1 do 15");
  // A partial model holds raw word counts for merging, which only the faithful naive Bayes keeps.
  if (partial && (options.knn || options.sound.sound)) {
    return bad("--partial vrijedi samo za izvorni naivni Bayes");
  }
  if (!options.name.empty() && options.trainFile.empty()) return bad("opcija --name vrijedi samo uz --train");
  if (options.dataset && !options.trainFile.empty()) return bad("opcija --dataset ne ide uz --train");

  // Both paths are made absolute before PrepareRun changes to the -C directory, so they stay
  // relative to the directory the command started in. Started in A with -C B, --model m.bin is
  // written as A/m.bin, not B/m.bin.
  std::string trainFile = options.trainFile;
  if (!options.directory.empty()) {
    if (!trainFile.empty()) trainFile = std::filesystem::absolute(trainFile).string();
    modelPath = std::filesystem::absolute(modelPath).string();
  }
  if (!PrepareRun(options, err)) return kCliBadArguments;
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  CPostavke settings = RunSettings(options, messages);
  const SSoundOptions sound = SoundOptionsOf(options);
  // With the sound variant, the engine reads words by the sound variant's stop-word rule and
  // minimum length. k and the minimum occurrences keep their faithful values in `settings`.
  if (options.sound.sound) {
    settings.m_bUseStopWords = sound.useStopWords ? 1 : 0;
    settings.m_nMinWordLength = sound.minWordLength;
  }
  CClassifierEngine engine(progress, messages);
  engine.m_pPostavke = &settings;
  // Names the corpus as ApplyCorpusOptions does, but from the absolute path and without a test
  // file.
  if (!trainFile.empty()) {
    std::string name = options.name;
    if (name.empty()) name = std::filesystem::path(trainFile).stem().string();
    engine.SetOwnCorpus(SOwnCorpus{trainFile, std::string(), cp1250::FromUtf8(name)});
  }
  // The training input and the model output are always listed; the stop-word file is listed only
  // when the rule is on. A model path that equals an input is refused before anything is read or
  // written.
  std::vector<SNamedFile> files{{engine.CorpusPath(true), trainFile.empty() ? "korpus za u\xC4\x8D" "enje" : "--train", false},
                                {modelPath, "--model", true}};
  if (settings.m_bUseStopWords != 0) files.push_back({engine.StopWordsPath(), "popis stop rije\xC4\x8Di", false});
  if (FileNamedTwiceRefused(files, err)) return kCliFileNamedTwice;
  if (OutputCannotBeWrittenRefused(files, err)) return kCliWriteFailed;
  // The memory check is given the absolute training path, so it looks at the file this command
  // will actually read.
  CliOptions read = options;  // the training file as this command reads it
  read.trainFile = trainFile;
  if (MemoryRefused(read, settings, false, err)) return kCliOutOfMemory;
  engine.LoadStopWords();
  if (StopWordsRefused(engine, settings, options, messages)) return kCliEmptyInput;

  // Filled from `settings` after the sound overrides, so the model records the rules the words
  // were actually read with.
  SModelInfo info;
  info.algorithm = options.knn ? EModelAlgorithm::Knn : EModelAlgorithm::Bayes;
  info.variant = options.sound.sound ? EModelVariant::Sound : EModelVariant::Faithful;
  info.partial = partial;
  info.programVersion = ProgramVersion();
  info.useStopWords = settings.m_bUseStopWords != 0;
  info.minWordLength = settings.m_nMinWordLength;
  info.minOccurrences = settings.m_nMinOccurrences;
  info.k = settings.m_nK;
  info.stopWords = engine.m_lstStopWords;

  CBayesModel bayes;
  CKnnModel knn;
  std::unique_ptr<CSoundClassifier> classifier;
  if (options.sound.sound) {
    // A failed Train counts as a missing corpus. TakeSoundSettings then writes the sound
    // classifier's chosen settings into `info`.
    classifier = options.knn ? MakeSoundKnn(sound) : MakeSoundBayes(sound);
    classifier->KeepFittedDocuments(true);
    if (!classifier->Train(engine)) return kCliCorpusMissing;
    TakeSoundSettings(*classifier, options.knn, settings.m_nK, info);
  } else if (options.knn) {
    engine.m_pKnnModel = &knn;
    engine.TrainKnn();
  } else {
    // A shard keeps every word: pruning comes after the shards are added.
    CPostavke counting = settings;
    if (partial) counting.m_nMinOccurrences = 1;
    engine.m_pPostavke = &counting;
    engine.m_pBayesModel = &bayes;
    engine.TrainBayes();
    engine.m_pPostavke = &settings;
  }
  // These checks follow every branch; the sound branch has returned already if Train failed.
  if (engine.CorpusWasMissing()) return kCliCorpusMissing;
  if (NoRecordsRefused(engine, true, options, messages)) return kCliEmptyInput;

  const std::string corpusPath = engine.CorpusPath(true);
  info.trainingFile = std::filesystem::path(corpusPath).filename().string();
  info.records = engine.RecordsInLastFile();
  info.corpusName = engine.CorpusDisplayName();
  info.date = UtcNow();
  // The training file is read once more to describe it in the model. If that fails, the run ends
  // with kCliCorpusMissing and no model is written.
  if (!DescribeTrainingFile(corpusPath, info)) {
    // "Datoteku %s nije moguće ponovno pročitati."
    messages.ShowMessage("Datoteku " + corpusPath + " nije mogu\xE6" "e ponovno pro\xE8itati.");
    return kCliCorpusMissing;
  }
  // Exactly one model source is non-null: the sound classifier for the sound variant, `knn` for
  // the faithful k-NN, and `bayes` for the faithful naive Bayes.
  const std::string bytes = EncodeModel(info, options.sound.sound || options.knn ? nullptr : &bayes,
                                        !options.sound.sound && options.knn ? &knn : nullptr, classifier.get());
  // A non-zero result is a system error code, which is reported with the model path and gives
  // kCliWriteFailed.
  const int failure = SaveModelFile(modelPath, bytes);
  if (failure != 0) {
    messages.ShowMessage(CannotWriteMessage(cp1250::FromUtf8(modelPath), failure));
    return kCliWriteFailed;
  }
  // "Model: <file> (<algorithm>, <variant>), <n> bajtova, <records> zapisa"
  std::fprintf(out, "Model: %s (%s, %s%s), %llu bajtova, %d zapisa u\xC4\x8D" "enja\n", modelPath.c_str(),
               cp1250::ToUtf8(AlgorithmName(info.algorithm)).c_str(), cp1250::ToUtf8(VariantName(info.variant)).c_str(),
               partial ? ", djelomi\xC4\x8Dni" : "", static_cast<unsigned long long>(bytes.size()), info.records);
  // A failed flush or a stream error on `out` gives kCliWriteFailed even though the model file was
  // written.
  if (std::fflush(out) != 0 || std::ferror(out)) return kCliWriteFailed;
  return kCliOk;
}
