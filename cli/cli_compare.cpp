// sortilo-cli compare and history: the history of runs and the comparison
// of two of them.
#include "cli/cli_compare.h"

#include "analysis/compare.h"
#include "analysis/json_text.h"
#include "analysis/run_history.h"
#include "cli/cli_run.h"
#include "cli/gnu_options.h"
#include "cli/standard_output.h"
#include "engine/sinks.h"
#include "fileio/safe_input.h"
#include "settings/codepage.h"

namespace {

// Printed to standard output for compare --help. Each escaped pair is a UTF-8 byte sequence, so
// the text comes out as UTF-8 whatever the locale. A literal is split after an escape when the
// next letter is a hex digit, as in "\xC4\x8D" "an". Without the split, the escape would swallow
// the "a".
const char* const kCompareHelp =
    "Upotreba: sortilo-cli compare [--format text|json] A.csv B.csv\n"
    "\n"
    "Uspore\xC4\x91uje dvije izvedbe na istim testnim dokumentima iz njihovih datoteka\n"
    "predvi\xC4\x91" "anja (--predictions ili povijest izvedbi, \"sortilo-cli history\"):\n"
    "F1 svake kategorije jedan uz drugi s razlikom (druga minus prva), mikro i\n"
    "makro F1 te McNemarov test na parovima ishoda po dokumentu (dokument je\n"
    "to\xC4\x8D" "an kad su odlu\xC4\x8D" "ene kategorije to\xC4\x8Dno njegove): p-vrijednost (egzaktni\n"
    "binomni test za manje od 25 neslo\xC5\xBEnih dokumenata, ina\xC4\x8D" "e hi-kvadrat s\n"
    "korekcijom) i jedna re\xC4\x8D" "enica o zna\xC4\x8D" "enju. Datoteke moraju imati iste\n"
    "dokumente istim redom.\n"
    "\n"
    "Opcije:\n"
    "  --format text|json      oblik ispisa (UTF-8, polja u docs/analysis.md);\n"
    "                          zadano text\n"
    "  -h, --help              ova pomo\xC4\x87\n"
    "\n"
    "Izlazni status: 0 uspjeh, 1 neispravni argumenti, 2 datoteku nije mogu\xC4\x87" "e\n"
    "pro\xC4\x8Ditati ili nije datoteka predvi\xC4\x91" "anja, 7 standardni izlaz nije mogu\xC4\x87" "e\n"
    "zapisati\n";

// Printed to standard output for history --help, with the same UTF-8 escapes and literal splitting
// as the compare help.
const char* const kHistoryHelp =
    "Upotreba: sortilo-cli history [--format text|json]\n"
    "\n"
    "Ispisuje zapam\xC4\x87" "ene izvedbe (batch i desktop), od najstarije: oznaka, vrijeme,\n"
    "izvor, korpus, algoritam, ina\xC4\x8D" "ica, postavke, mikro i makro F1, broj\n"
    "dokumenata i datoteka predvi\xC4\x91" "anja (za \"sortilo-cli compare\"). Povijest je\n"
    "u $SORTILO_DATA_DIR, ina\xC4\x8D" "e $XDG_DATA_HOME/sortilo ili\n"
    "~/.local/share/sortilo; \xC4\x8Duva se zadnjih 200 izvedbi.\n"
    "\n"
    "Opcije:\n"
    "  --format text|json      oblik ispisa (UTF-8); zadano text\n"
    "  -h, --help              ova pomo\xC4\x87\n";

// Shared by compare and history. The third field is true for the option that takes a value
// (--format) and false for --help, which also answers to -h.
const SOptionSpec kSpecs[] = {{"format", 0, true}, {"help", 'h', false}};

// Parses the two commands' options; false after a message.
bool ParseFormat(const std::vector<std::string>& args, const char* command, std::FILE* err, bool& json, bool& help,
                 std::vector<std::string>& positional) {
  std::string error;
  // On failure `parsed` is empty and ParseGnuOptions leaves its reason in `error`. A single
  // non-empty check below then covers both a parse failure and a bad --format value.
  const auto parsed = ParseGnuOptions(args, kSpecs, error);
  if (parsed) {
    for (const auto& option : parsed->options) {
      // kSpecs holds only these two options, so anything that is not help is --format and its
      // value is checked. Once json is set it stays set, and a bad value only records an error;
      // the loop continues.
      if (option.name == "help") help = true;
      else if (option.value == "json") json = true;
      else if (option.value != "text") error = "opcija --format prima text ili json";
    }
    positional = parsed->positional;
  }
  // Reports either kind of error in the same form, naming the command and pointing to its --help,
  // and leaves the caller to return status 1.
  if (!error.empty()) {
    std::fprintf(err, "sortilo-cli %s: %s\n(sortilo-cli %s --help za pomo\xC4\x87)\n", command, error.c_str(), command);
    return false;
  }
  return true;
}

// A failure of standard output is told when the run ends (status 7).
int Finish(std::FILE* out) {
  FlushOut(out);
  return kCliOk;
}

}  // namespace

int RunCompareCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  bool json = false, help = false;
  std::vector<std::string> files;
  // Options are parsed before --help is honoured, so a bad option fails with status 1 even when
  // --help is also given.
  if (!ParseFormat(args, "compare", err, json, help, files)) return kCliBadArguments;
  // Help is checked before the file count, so "compare --help" works without any files.
  if (help) {
    std::fputs(kCompareHelp, out);
    return kCliOk;
  }
  if (files.size() != 2) {
    std::fputs("sortilo-cli compare: treba to\xC4\x8Dno dvije datoteke predvi\xC4\x91" "anja\n", err);
    return kCliBadArguments;
  }
  SPredictionSet sets[2];
  for (size_t i = 0; i < 2; ++i) {
    // The read is capped at kMaxPredictionsBytes. A read failure and a parse failure both end in
    // `error` and status 2.
    const SInputText input = ReadInputFile(files[i], kMaxPredictionsBytes);
    std::string error;
    std::optional<SPredictionSet> set;
    if (input.Ok()) set = ParsePredictionsCsv(input.text, error);
    else error = "datoteku nije mogu\xC4\x87" "e pro\xC4\x8Ditati (" +
                 cp1250::ToUtf8(InputErrorReason(input.error, input.sysError, input.limit)) + ")";
    // The first bad file stops the command, so the second file is not read when the first fails.
    if (!set) {
      std::fprintf(err, "%s: %s\n", files[i].c_str(), error.c_str());
      return kCliCorpusMissing;
    }
    sets[i] = std::move(*set);
  }
  std::string error;
  // A failure here, for files that parsed but cannot be paired, also gives status 2.
  const auto comparison = CompareRuns(sets[0], sets[1], error);
  if (!comparison) {
    std::fprintf(err, "sortilo-cli compare: %s\n", error.c_str());
    return kCliCorpusMissing;
  }
  // The file names are passed exactly as given and label the two runs in either output form.
  const std::string text =
      json ? ComparisonJson(*comparison, files[0], files[1]) : ComparisonText(*comparison, files[0], files[1]);
  std::fputs(text.c_str(), out);
  return Finish(out);
}

int RunHistoryCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  bool json = false, help = false;
  std::vector<std::string> rest;
  if (!ParseFormat(args, "history", err, json, help, rest)) return kCliBadArguments;
  if (help) {
    std::fputs(kHistoryHelp, out);
    return kCliOk;
  }
  // History takes no positional arguments. Any leftover after option parsing is an error with
  // status 1.
  if (!rest.empty()) {
    std::fputs("sortilo-cli history: naredba ne prima datoteke\n", err);
    return kCliBadArguments;
  }
  const std::string folder = HistoryFolder();
  std::string error;
  // An unreadable history folder gives status 2, like an unreadable file in compare.
  const auto runs = LoadRuns(folder, error);
  if (!runs) {
    std::fprintf(err, "%s\n", error.c_str());
    return kCliCorpusMissing;
  }
  // JSON is assembled by hand. Records after the first are preceded by ",\n ", so two runs print
  // "[{...},\n {...}]\n" and an empty history prints "[]\n". Text output prints nothing for an
  // empty history.
  std::string text = json ? "[" : "";
  for (size_t i = 0; i < runs->size(); ++i) {
    const SRunRecord& r = (*runs)[i];
    // The predictions path is derived per record from the folder, so it can be passed straight to
    // compare.
    const std::string predictions = RunPredictionsPath(folder, r);
    if (json) {
      text += std::string(i > 0 ? ",\n " : "") + "{\"id\": " + JsonText(r.id) + ", \"time\": " + JsonText(r.time) +
              ", \"source\": " + JsonText(r.source) + ", \"corpus\": " + JsonText(r.corpus) +
              ", \"algorithm\": " + JsonText(r.algorithm) + ", \"variant\": " + JsonText(r.variant) +
              ", \"settings\": " + JsonText(r.settings) + ", \"micro_f1\": " + JsonNumber(r.microF1) +
              ", \"macro_f1\": " + JsonNumber(r.macroF1) + ", \"documents\": " + std::to_string(r.documents) +
              ", \"predictions\": " + JsonText(predictions) + "}";
    } else {
      // snprintf keeps the write within 64 bytes. F1 values 0.8123 and 0.7 give "0.8123\t0.7000".
      char figures[64];
      std::snprintf(figures, sizeof figures, "%.4f\t%.4f", r.microF1, r.macroF1);
      // One tab-separated line per run, in the same field order as the JSON keys above.
      text += r.id + '\t' + r.time + '\t' + r.source + '\t' + r.corpus + '\t' + r.algorithm + '\t' + r.variant + '\t' +
              r.settings + '\t' + figures + '\t' + std::to_string(r.documents) + '\t' + predictions + '\n';
    }
  }
  if (json) text += "]\n";
  std::fputs(text.c_str(), out);
  return Finish(out);
}

void RecordCliRun(const CEvaluation& evaluation, const SPredictionSet& predictions, bool knn, bool sound, int k,
                  int minOccurrences, int minWordLength, bool stopWords, IMessageSink& messages) {
  std::string error;
  // The dataset name is converted from code page 1250 to UTF-8 before it is stored. The knn flag,
  // k and the word rules are folded into a single settings text.
  if (!KeepRun("cli", cp1250::ToUtf8(evaluation.Dataset()), knn, sound,
               RunSettingsText(knn, k, minOccurrences, minWordLength, stopWords), evaluation.Micro().f1,
               evaluation.Macro().f1, evaluation.Documents(), predictions, error)) {
    // The warning is built in UTF-8 and converted back to code page 1250 for the sink. A failure
    // to keep the run never changes the run's own outcome.
    messages.ShowMessage(cp1250::FromUtf8("Upozorenje: izvedba nije zapam\xC4\x87" "ena u povijesti: " + error));
  }
}
