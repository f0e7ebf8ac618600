/*
 * Implements the sweep subcommand, which runs one algorithm once per combination of k, minimum
 * occurrences and minimum word length. Parsing accepts the run options plus three inclusive ranges
 * and refuses the options that write files or time a run. RunSweep expands each range, or the
 * current setting when no range is given, into a value list, then passes the lists and settings to
 * RunSettingsSweep. That function calls back into CCliSweepHost to prepare the corpus, judge each
 * pass and print each CSV row. Its end state is mapped to an exit status.
 */
#include "cli/cli_sweep.h"

#include <limits>

#include "analysis/sweep.h"
#include "cli/cli_run.h"
#include "cli/gnu_options.h"
#include "cli/memory_check.h"
#include "cli/sound_flags.h"
#include "cli/standard_output.h"
#include "cli/terminal_sinks.h"
#include "engine/classifier_engine.h"
#include "settings/postavke.h"
#include "settings/sound_options.h"

// RunSweepCommand prints this on --help and returns kCliOk.
const char* const kSweepHelp =
    "Upotreba: sortilo-cli sweep [OPCIJE] [--k A-B] [--min-occurrences A-B] [--min-word-length A-B]\n"
    "\n"
    "Pokre\xC4\x87" "e odabrani algoritam za svaku kombinaciju raspona (A-B, ili samo A) i na\n"
    "standardni izlaz ispisuje CSV, redak po postavci:\n"
    "  k,min_occurrences,min_word_length,micro_p,micro_r,micro_f1,macro_f1,seconds\n"
    "Raspon koji nije zadan ostaje na postavci. Brojke retka jednake su onima\n"
    "zasebnog pokretanja s tom postavkom; seconds je vrijeme rada za redak (rad\n"
    "zajedni\xC4\x8Dki vi\xC5\xA1" "e redaka broji se u prvom). Za naivni Bayes stupac k je prazan\n"
    "i --k se ne prima.\n"
    "\n"
    "Prima opcije korpusa, rije\xC4\x8Di i klasifikatora obi\xC4\x8Dnog pokretanja (-C,\n"
    "--dataset, --train, --test, --name, --rule, --algorithm, --knn-plain,\n"
    "--allow-empty); ne pi\xC5\xA1" "e datoteke. Rasponi: --k 1 do 15, --min-occurrences\n"
    "1 do 7, --min-word-length 2 do 10. Stupci su opisani u docs/reports.md.\n"
    "\n"
    "--variant sound (i opcije pobolj\xC5\xA1" "ane ina\xC4\x8Dice: --bayes-model, --alpha,\n"
    "--tfidf, --no-tfidf, --sublinear-tf, --no-sublinear-tf, --knn-features,\n"
    "--knn-vote, --knn-centroid, --bayes-scores, --bayes-idf, --words,\n"
    "--knn-weights, --knn-centroid-scale, --word-pairs, --decision, --folds)\n"
    "pokre\xC4\x87" "e pobolj\xC5\xA1" "anu ina\xC4\x8Dicu algoritma; raspon koji\n"
    "nije zadan ostaje na njezinoj postavci (postavke-varijante.ini ili njezine\n"
    "zadane vrijednosti: k 60, najmanji broj pojavljivanja 3 za naivni Bayes i 1\n"
    "za k-NN, pravilo stopwords), --k ide do 1000. Redak je jednak zasebnom\n"
    "pokretanju s --variant sound i tom postavkom; svaki k u\xC4\x8Di svoje pragove na\n"
    "preklopima, a pretra\xC5\xBE" "ivanje susjeda najve\xC4\x87" "eg k slu\xC5\xBEi svim manjima.\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti\n"
    "  2  datoteku korpusa nije mogu\xC4\x87" "e pro\xC4\x8Ditati\n"
    "  4  nema stop rije\xC4\x8Di ili korpus nema nijednog zapisa (bez --allow-empty)\n"
    "  5  nema dovoljno memorije\n"
    "  7  standardni izlaz nije mogu\xC4\x87" "e zapisati (pun disk, zatvoren izlaz)\n";

namespace {

// Without a range, the list is the single current setting. A range of 3 to 5 gives {3, 4, 5}, and
// a range whose first value is above its second gives an empty list.
std::vector<int> Values(const std::optional<std::pair<int, int>>& range, int setting) {
  if (!range) return {setting};
  std::vector<int> values;
  for (int v = range->first; v <= range->second; ++v) values.push_back(v);
  return values;
}

// The batch runner's side of a sweep: the corpus and stop words of the
// options, their refusals, and the rows on standard output, the header with
// the first, so that a sweep that cannot read its corpus prints nothing.
class CCliSweepHost final : public ISweepHost {
 public:
  // The host keeps references to the options and the message sink, so both must outlive it.
  CCliSweepHost(const CliOptions& options, IMessageSink& messages, std::FILE* out)
      : m_options(options), m_messages(messages), m_out(out) {}

  // The corpus is chosen first, then stop words are loaded, then the stop-word refusal is checked.
  // A false return means the sweep is refused.
  bool PrepareEngine(CClassifierEngine& engine) override {
    ApplyCorpusOptions(m_options, engine);
    engine.LoadStopWords();
    return !StopWordsRefused(engine, *engine.m_pPostavke, m_options, m_messages);
  }
  // A missing corpus is reported before the record check, giving CorpusMissing rather than
  // Refused.
  ESweepEnd AfterPass(const CClassifierEngine& engine, bool training) override {
    if (engine.CorpusWasMissing()) return ESweepEnd::CorpusMissing;
    return NoRecordsRefused(engine, training, m_options, m_messages) ? ESweepEnd::Refused : ESweepEnd::Done;
  }
  // The header is printed lazily with the first row, so a sweep that fails before its first row
  // prints nothing. The function returns false when the row or its flush fails.
  bool Row(const SSweepRow& row) override {
    if (!m_headerPrinted) WriteOut(m_out, kSweepHeader);
    m_headerPrinted = true;
    return WriteOut(m_out, SweepCsvRow(row)) && FlushOut(m_out);
  }

 private:
  const CliOptions& m_options;
  IMessageSink& m_messages;
  std::FILE* m_out;
  bool m_headerPrinted = false;
};

// Translates how the sweep ended into the batch runner's exit statuses; a failed row becomes
// kCliOutputFailed.
int ExitStatus(ESweepEnd end) {
  switch (end) {
    case ESweepEnd::Done: return kCliOk;
    case ESweepEnd::CorpusMissing: return kCliCorpusMissing;
    case ESweepEnd::Refused: return kCliEmptyInput;
    case ESweepEnd::RowRefused: return kCliOutputFailed;
    case ESweepEnd::Stopped: return 6;  // as a stopped cross-validation
  }
  // Reached only for a value outside the listed enumerators.
  return kCliOk;
}

}  // namespace

// Parses with the same option table as a plain run, then sorts each option into a sweep range, a
// refusal or an ordinary run option. Positional arguments are refused.
std::optional<std::pair<CliOptions, SSweepRanges>> ParseSweepOptions(const std::vector<std::string>& args,
                                                                    std::string& error) {
  const auto parsed = ParseGnuOptions(args, RunOptionSpecs(), error);
  if (!parsed) return std::nullopt;
  if (!parsed->positional.empty()) {
    error = "neo\xC4\x8D" "ekivan argument " + parsed->positional.front();
    return std::nullopt;
  }
  CliOptions options;
  SSweepRanges ranges;
  for (const auto& option : parsed->options) {
    const std::string_view name = option.name;
    // Parses the value as a range within the given bounds; on failure it sets an error naming the
    // option and those bounds.
    const auto range = [&](std::optional<std::pair<int, int>>& target, int lowest, int highest) {
      target = ParseIntRange(option.value, lowest, highest);
      if (!target) {
        error = "opcija --" + std::string(name) + " prima raspon A-B (ili broj) od " + std::to_string(lowest) +
                " do " + std::to_string(highest);
      }
      return target.has_value();
    };
    bool ok = true;
    // The variant can still change after --k, so k is parsed with near-unbounded limits here and
    // checked against the variant's maximum once every option has been applied.
    if (name == "k") {
      // Its range depends on the variant, checked with the whole set.
      ranges.k = ParseIntRange(option.value, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max());
      if (!ranges.k) error = KRangeText(options.sound.sound, true);
      ok = ranges.k.has_value();
    }
    else if (name == "min-occurrences") ok = range(ranges.minOccurrences, 1, 7);
    else if (name == "min-word-length") ok = range(ranges.minWordLength, 2, 10);
    else if (name == "write-learned" || name == "write-results" || name == "report" || name == "predictions" ||
             name == "save-settings" || name == "time" || name == "version") {
      error = "opcija --" + std::string(name) + " ne ide uz sweep";
      ok = false;
    } else {
      // Both NotMine and Invalid end the parse; ApplyRunOption has set `error` for a bad value.
      ok = ApplyRunOption(option, options, error) == EOptionUse::Applied;
    }
    if (!ok) return std::nullopt;
  }
  // --help is returned before the cross checks, so it works even alongside an inconsistent set of
  // options.
  if (options.help) return std::pair{options, ranges};
  if (!CheckRunOptions(options, error)) return std::nullopt;
  if (!options.knn && ranges.k) {
    error = "opcija --k vrijedi samo za --algorithm knn";
    return std::nullopt;
  }
  // The sound k-NN goes further than the faithful one's 15.
  if (ranges.k && (ranges.k->first < 1 || ranges.k->second > KMaximum(options.sound.sound))) {
    error = KRangeText(options.sound.sound, true);
    return std::nullopt;
  }
  return std::pair{options, ranges};
}

int RunSweep(const CliOptions& options, const SSweepRanges& ranges, std::FILE* out, std::FILE* err) {
  if (!PrepareRun(options, err)) return kCliBadArguments;
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  SSweepSetup setup;
  setup.knn = options.knn;
  setup.sound = options.sound.sound;
  setup.knnPlain = options.knnPlain;
  // These are the clamped settings of a plain run, including the settings file.
  setup.settings = RunSettings(options, messages);
  if (MemoryRefused(options, setup.settings, true, err)) return kCliOutOfMemory;
  if (setup.sound) {
    // The options file, the command line over it, as a run has them; a
    // range left out stays at the sound variant's own setting.
    SSoundOptions& sound = setup.soundOptions;
    // Reads the options file first and lays the command-line flags over it, as a sound run does. A
    // range that is not given takes the sound variant's own value.
    sound = LoadSoundOptionsFile();
    ApplySoundFlags(options.sound, options.useStopWords, options.minWordLength, options.minOccurrences, options.k,
                    sound);
    setup.ks = Values(ranges.k, sound.k);
    // The sound options keep a separate minimum occurrence for each algorithm, and the one used
    // here follows --algorithm.
    setup.minima = Values(ranges.minOccurrences, options.knn ? sound.knnMinOccurrences : sound.bayesMinOccurrences);
    setup.lengths = Values(ranges.minWordLength, sound.minWordLength);
  } else {
    // Without the sound variant, a missing range takes the clamped faithful setting.
    setup.ks = Values(ranges.k, setup.settings.m_nK);
    setup.minima = Values(ranges.minOccurrences, setup.settings.m_nMinOccurrences);
    setup.lengths = Values(ranges.minWordLength, setup.settings.m_nMinWordLength);
  }
  CCliSweepHost host(options, messages, out);
  return ExitStatus(RunSettingsSweep(setup, progress, messages, host));
}

// A parse error prints a message and returns kCliBadArguments; --help prints the help and returns
// kCliOk without running.
int RunSweepCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::string error;
  const auto parsed = ParseSweepOptions(args, error);
  if (!parsed) {
    std::fprintf(err, "sortilo-cli sweep: %s\n(sortilo-cli sweep --help za pomo\xC4\x87)\n", error.c_str());
    return kCliBadArguments;
  }
  if (parsed->first.help) {
    WriteOut(out, kSweepHelp);
    return kCliOk;
  }
  return RunSweep(parsed->first, parsed->second, out, err);
}
