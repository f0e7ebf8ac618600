// sortilo-cli evaluate: cross-validation on a training file alone.
#include "cli/cli_cross_validation.h"

#include <cinttypes>
#include <charconv>
#include <filesystem>

#include "analysis/cross_validation.h"
#include "analysis/json_text.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/gnu_options.h"
#include "cli/sound_flags.h"
#include "cli/terminal_sinks.h"
#include "cli/standard_output.h"
#include "engine/classifier_engine.h"
#include "settings/codepage.h"
#include "settings/sound_options.h"

namespace {

// Appended after every argument error by the `bad` helper below.
const char* const kEvaluateUsage = "Upotreba: sortilo-cli evaluate [OPCIJE]   (sortilo-cli evaluate --help)\n";

// Printed to standard output for evaluate --help. It uses the same UTF-8 escapes and literal
// splitting after hex-digit letters as the other help texts.
const char* const kEvaluateHelp =
    "Upotreba: sortilo-cli evaluate [OPCIJE]\n"
    "\n"
    "Unakrsna provjera na datoteci za u\xC4\x8D" "enje (testna datoteka nije potrebna):\n"
    "dokumenti se razdijele u N preklopa, slojevito po retku kategorija (svaki\n"
    "preklop dobije podjednako dokumenata svakog retka) i izmije\xC5\xA1" "ano sjemenom, pa\n"
    "se svaki preklop redom klasificira klasifikatorom nau\xC4\x8D" "enim na ostalima.\n"
    "Isto sjeme daje iste preklope. Ispisuje brojke svakog preklopa te srednju\n"
    "vrijednost i standardnu devijaciju (uzorka) mikro i makro F1.\n"
    "\n"
    "Opcije:\n"
    "  --folds N               broj preklopa, 2 do 100; zadano 5\n"
    "  --repeat R              koliko puta ponoviti s novim razdiobama (sjeme S,\n"
    "                          S+1, ...), 1 do 100; zadano 1\n"
    "  --seed S                sjeme razdiobe, cijeli broj od 0; zadano 1\n"
    "  --format text|csv|json  oblik ispisa na standardni izlaz (UTF-8, stupci u\n"
    "                          docs/analysis.md); zadano text\n"
    "  -h, --help              ova pomo\xC4\x87\n"
    "\n"
    "Opcije korpusa i klasifikatora (zna\xC4\x8D" "enje kao u sortilo-cli --help):\n"
    "  -C, --directory MAPA, --dataset N, --train DATOTEKA (bez --test), --name IME,\n"
    "  --rule length|stopwords, --min-word-length N, --min-occurrences N,\n"
    "  --algorithm nb|knn, --k N, --knn-plain, --allow-empty,\n"
    "  --variant faithful|sound (izvorna ili pobolj\xC5\xA1" "ana ina\xC4\x8D" "ica) i opcije\n"
    "  pobolj\xC5\xA1" "ane ina\xC4\x8D" "ice osim --folds (ovdje broj preklopa provjere; pragovi\n"
    "  se u\xC4\x8D" "e na preklopima iz postavke-varijante.ini ili zadanih 5).\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti (i vi\xC5\xA1" "e preklopa nego dokumenata)\n"
    "  2  datoteku korpusa nije mogu\xC4\x87" "e pro\xC4\x8Ditati\n"
    "  3  privremenu datoteku nije mogu\xC4\x87" "e pisati\n"
    "  4  nema stop rije\xC4\x8Di ili korpus nema nijednog zapisa (bez --allow-empty)\n"
    "  6  prekinuto\n"
    "  7  standardni izlaz nije mogu\xC4\x87" "e zapisati (pun disk, zatvoren izlaz)\n";

enum class EFormat { Text, Csv, Json };

// CSV and JSON both use the JSON number form, so the two outputs carry the same digits.
std::string Real(double value) { return JsonNumber(value); }

// Rounds to four decimals, so 0.81236 becomes "0.8124". Used for text output and for the CSV
// seconds column.
std::string Fixed(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
}

// Columns follow the header written in onFold. Seconds are rounded to four decimals and then the
// last digit is dropped: 1.23456 gives "1.2346" and then "1.234".
std::string FoldRowCsv(const SFoldFigures& f) {
  return std::to_string(f.repeat) + ',' + std::to_string(f.fold) + ',' + std::to_string(f.trainingDocuments) + ',' +
         std::to_string(f.testDocuments) + ',' + Real(f.microPrecision) + ',' + Real(f.microRecall) + ',' +
         Real(f.microF1) + ',' + Real(f.macroF1) + ',' + Fixed(f.seconds).substr(0, Fixed(f.seconds).size() - 1) +
         "\n";
}

// One object per fold inside the final JSON's rows array. Unlike the CSV row, seconds keep full
// precision here.
std::string FoldRowJson(const SFoldFigures& f) {
  return "{\"repeat\": " + std::to_string(f.repeat) + ", \"fold\": " + std::to_string(f.fold) +
         ", \"training\": " + std::to_string(f.trainingDocuments) + ", \"test\": " + std::to_string(f.testDocuments) +
         ", \"micro_p\": " + Real(f.microPrecision) + ", \"micro_r\": " + Real(f.microRecall) +
         ", \"micro_f1\": " + Real(f.microF1) + ", \"macro_f1\": " + Real(f.macroF1) + ", \"seconds\": " +
         Real(f.seconds) + "}";
}

}  // namespace

int RunEvaluateCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  // --folds is not added here, so it is recognised through RunOptionSpecs and intercepted by the
  // first branch below before ApplyRunOption can see it.
  std::vector<SOptionSpec> specs(RunOptionSpecs().begin(), RunOptionSpecs().end());
  for (const char* name : {"repeat", "seed", "format"}) specs.push_back({name, 0, true});
  // Returns the status as int so every error path can simply return bad(...).
  const auto bad = [&](const std::string& text) {
    std::fprintf(err, "sortilo-cli evaluate: %s\n%s", text.c_str(), kEvaluateUsage);
    return static_cast<int>(kCliBadArguments);
  };
  std::string error;
  const auto parsed = ParseGnuOptions(args, specs, error);
  if (!parsed) return bad(error);
  if (!parsed->positional.empty()) return bad("naredba ne prima datoteke (korpus se bira opcijama)");
  CliOptions options;
  SCrossValidationSetup setup;
  EFormat format = EFormat::Text;
  for (const auto& option : parsed->options) {
    if (option.name == "folds") {
      const auto value = ParseIntInRange(option.value, 2, 100);
      if (!value) return bad("opcija --folds prima broj od 2 do 100");
      setup.folds = *value;
    } else if (option.name == "repeat") {
      const auto value = ParseIntInRange(option.value, 1, 100);
      if (!value) return bad("opcija --repeat prima broj od 1 do 100");
      setup.repeats = *value;
    } else if (option.name == "seed") {
      // from_chars into an unsigned 64-bit value rejects a sign ("-1"), trailing text ("12a" stops
      // at 'a'), values above 2^64-1 (out of range) and an empty value.
      uint64_t seed = 0;
      const auto got = std::from_chars(option.value.data(), option.value.data() + option.value.size(), seed);
      if (got.ec != std::errc() || got.ptr != option.value.data() + option.value.size() || option.value.empty()) {
        return bad("opcija --seed prima cijeli broj od 0");
      }
      setup.seed = seed;
    } else if (option.name == "format") {
      if (option.value == "text") format = EFormat::Text;
      else if (option.value == "csv") format = EFormat::Csv;
      else if (option.value == "json") format = EFormat::Json;
      else return bad("opcija --format prima text, csv ili json");
    } else {
      // Options that only make sense for a single train-and-test run are refused by name, because
      // ApplyRunOption would otherwise accept them.
      for (const char* notHere : {"test", "write-learned", "write-results", "time", "save-settings", "version",
                                  "report", "predictions"}) {
        if (option.name == notHere) return bad("opcija --" + std::string(notHere) + " ne vrijedi za evaluate");
      }
      // Any result from ApplyRunOption other than Applied is treated as an argument error,
      // reported with its message.
      if (ApplyRunOption(option, options, error) != EOptionUse::Applied) return bad(error);
    }
  }
  // Checked only after every option is parsed, so a bad option still yields status 1 even
  // alongside --help.
  if (options.help) {
    std::fputs(kEvaluateHelp, out);
    return kCliOk;
  }
  if (!options.name.empty() && options.trainFile.empty()) return bad("opcija --name vrijedi samo uz --train");
  if (options.dataset && !options.trainFile.empty()) return bad("opcija --dataset ne ide uz --train");
  // The 1-to-15 limit on --k is enforced here only for the faithful variant. For sound, k goes
  // through ApplySoundFlags.
  if (!options.sound.sound && options.k && *options.k > 15) return bad("opcija --k prima broj od 1 do 15");

  if (!PrepareRun(options, err)) return kCliBadArguments;
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  CPostavke settings = RunSettings(options, messages);
  setup.knn = options.knn;
  setup.sound = options.sound.sound;
  setup.allowEmpty = options.allowEmpty;
  // Sound runs start from the variant's options file and let the command line override it.
  if (setup.sound) {
    // The poboljšana inačica's options file, the command line over it.
    SSoundOptions sound = LoadSoundOptionsFile();
    ApplySoundFlags(options.sound, options.useStopWords, options.minWordLength, options.minOccurrences, options.k,
                    sound);
    // The merged stop-word and word-length values are copied into settings because the engine is
    // pointed at settings below.
    settings.m_bUseStopWords = sound.useStopWords ? 1 : 0;
    settings.m_nMinWordLength = sound.minWordLength;
    setup.soundOptions = sound;
  }
  CClassifierEngine engine(progress, messages);
  // The engine holds a pointer to settings, which lives until this function returns, so it covers
  // the whole cross-validation.
  engine.m_pPostavke = &settings;
  ApplyCorpusOptions(options, engine);
  engine.LoadStopWords();
  // Refused stop words end the command with status kCliEmptyInput before any fold runs.
  if (StopWordsRefused(engine, settings, options, messages)) return kCliEmptyInput;
  const std::string trainingPath = engine.CorpusPath(true);
  const std::string name = engine.CorpusDisplayName();

  std::vector<SFoldFigures> folds;
  // The CSV header is written lazily with the first fold, so a run that yields no folds prints no
  // header.
  bool header = false;
  // Called once per finished fold. Folds are kept for the summary, and text and CSV rows are
  // flushed at once so progress shows while later folds run. JSON prints nothing until the end.
  const auto onFold = [&](const SFoldFigures& f) {
    folds.push_back(f);
    if (format == EFormat::Csv) {
      if (!header) std::fputs("repeat,fold,training,test,micro_p,micro_r,micro_f1,macro_f1,seconds\n", out);
      header = true;
      std::fputs(FoldRowCsv(f).c_str(), out);
    } else if (format == EFormat::Text) {
      std::fprintf(out, "ponavljanje %d, preklop %d: u\xC4\x8D" "enje %d, test %d, mikro F1 %s, makro F1 %s\n", f.repeat,
                   f.fold, f.trainingDocuments, f.testDocuments, Fixed(f.microF1).c_str(), Fixed(f.macroF1).c_str());
    }
    std::fflush(out);
  };
  const ECrossValidationEnd end = RunCrossValidation(engine, trainingPath, name, setup, messages, onFold);
  // Failed with no folds means the corpus could not be read (status 2). Failed after at least one
  // fold is reported as a write failure.
  if (end == ECrossValidationEnd::Failed) return folds.empty() ? kCliCorpusMissing : kCliWriteFailed;
  if (end == ECrossValidationEnd::NoRecords) return kCliEmptyInput;
  if (end == ECrossValidationEnd::TooFewDocuments) return kCliBadArguments;

  // The summary spans every fold of every repeat. For example, 5 folds with --repeat 2 gives ten
  // values each for micro and macro F1.
  std::vector<double> micro, macro;
  for (const auto& f : folds) {
    micro.push_back(f.microF1);
    macro.push_back(f.macroF1);
  }
  const SMeanAndDeviation microSummary = MeanAndDeviation(micro);
  const SMeanAndDeviation macroSummary = MeanAndDeviation(macro);
  // A Stopped run also reaches this point and summarises only the folds that finished.
  if (format == EFormat::Text) {
    std::fprintf(out, "Mikro F1: %s \xC2\xB1 %s\nMakro F1: %s \xC2\xB1 %s\n", Fixed(microSummary.mean).c_str(),
                 Fixed(microSummary.deviation).c_str(), Fixed(macroSummary.mean).c_str(),
                 Fixed(macroSummary.deviation).c_str());
    std::fprintf(out, "(srednja vrijednost \xC2\xB1 standardna devijacija preko %zu preklopa)\n", folds.size());
  } else if (format == EFormat::Csv) {
    // Two rows labelled mean and sd. The label sits in the repeat column, five empty fields
    // follow, then micro and macro F1, with the seconds column left empty so the rows line up with
    // the header.
    for (const auto& [label, which] : {std::pair{"mean", 0}, std::pair{"sd", 1}}) {
      const int pick = which;  // a lambda may not capture a structured binding before C++20 in clang 14
      const auto value = [&](const SMeanAndDeviation& s) { return Real(pick == 0 ? s.mean : s.deviation); };
      std::fprintf(out, "%s,,,,,,%s,%s,\n", label, value(microSummary).c_str(), value(macroSummary).c_str());
    }
  } else {
    // "complete" is true only for Done. A stopped run still prints its partial rows with complete
    // false.
    std::string json = "{\"corpus\": " + JsonText(cp1250::ToUtf8(name)) + ", \"algorithm\": \"" +
                       (setup.knn ? "knn" : "nb") + "\", \"variant\": \"" + (setup.sound ? "sound" : "faithful") +
                       "\", \"folds\": " + std::to_string(setup.folds) + ", \"repeats\": " +
                       std::to_string(setup.repeats) + ", \"seed\": " + std::to_string(setup.seed) + ", \"rows\": [";
    for (size_t i = 0; i < folds.size(); ++i) json += (i > 0 ? ", " : "") + FoldRowJson(folds[i]);
    json += "], \"micro_f1\": {\"mean\": " + Real(microSummary.mean) + ", \"sd\": " + Real(microSummary.deviation) +
            "}, \"macro_f1\": {\"mean\": " + Real(macroSummary.mean) + ", \"sd\": " + Real(macroSummary.deviation) +
            "}, \"complete\": " + (end == ECrossValidationEnd::Done ? "true" : "false") + "}\n";
    std::fputs(json.c_str(), out);
  }
  // A failure of standard output is told when the run ends (status 7).
  FlushOut(out);
  // Stopped runs exit with 6. Failed, NoRecords and TooFewDocuments have already returned above.
  return end == ECrossValidationEnd::Stopped ? 6 : kCliOk;
}
