// sortilo-cli classify: trains on the chosen training file and classifies
// new text, one document per file (or standard input).
#include "cli/cli_classify.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/explain.h"
#include "bayes/bayes_document.h"
#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "cli/classify_input.h"
#include "cli/cli_explain.h"
#include "cli/cli_model_classify.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/gnu_options.h"
#include "cli/sound_flags.h"
#include "cli/standard_output.h"
#include "cli/terminal_sinks.h"
#include "engine/classifier_engine.h"
#include "engine/document_text.h"
#include "knn/knn_document.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "settings/codepage.h"
#include "settings/sound_options.h"

namespace {

const char* const kClassifyUsage =
    "Upotreba: sortilo-cli classify [OPCIJE] [DATOTEKA...]   (sortilo-cli classify --help)\n";

// Written to standard output unchanged by --help.
const char* const kClassifyHelp =
    "Upotreba: sortilo-cli classify [OPCIJE] [DATOTEKA...]\n"
    "\n"
    "U\xC4\x8Di klasifikator na datoteci za u\xC4\x8D" "enje odabranog korpusa (kao obi\xC4\x8D" "an rad)\n"
    "pa klasificira nove dokumente: svaku navedenu DATOTEKU kao jedan dokument, a\n"
    "bez datoteka (ili s \"-\") standardni ulaz kao jedan dokument. Tekst se \xC4\x8Dita\n"
    "kao UTF-8 i pretvara u kodnu stranicu 1250 (neispravni nizovi i znakovi koje\n"
    "ona nema postaju \"?\"); rije\xC4\x8Di se izdvajaju kao u testnoj datoteci. Svaki\n"
    "bajt pripada tekstu (i Ctrl-Z, 0x1A). Ulaz se \xC4\x8Dita u blokovima i nikad ne dr\xC5\xBEi\n"
    "cijeli, pa memorija ne raste s njegovom duljinom; datoteka ili standardni ulaz\n"
    "smiju imati najvi\xC5\xA1" "e 2 GiB (2147483648 bajtova), kao datoteka korpusa.\n"
    "Datoteka mora biti obi\xC4\x8Dna datoteka, a standardni ulaz otvoren i ne mapa.\n"
    "\n"
    "Za svaki dokument ispisuje jedan redak na standardni izlaz, polja odvojena\n"
    "tabulatorom:\n"
    "  1. ime datoteke (\"-\" za standardni ulaz)\n"
    "  2. odlu\xC4\x8D" "ena kategorija kao \xC5\xA1to bi je klasifikacija zapisala (jedno ime ili\n"
    "     imena izjedna\xC4\x8D" "enih, svako s \";\"; prazno kad odluke nema)\n"
    "  3. najbolje kategorije s ocjenom, \"ime ocjena\" odvojeno s \"; \", od najbolje:\n"
    "     naivni Bayes daje umno\xC5\xBE" "ak vjerojatnosti koji ra\xC4\x8Duna klasifikacija,\n"
    "     izra\xC4\x8Dunat bez preljeva iz dekadskog logaritma (%.6g; izvan raspona\n"
    "     double kao 1.23457e+4567, a ne inf ili 0 kao float klasifikacije, \xC4\x8Dija\n"
    "     je odluka u polju 2), k-NN broj glasova me\xC4\x91u k susjeda\n"
    "\n"
    "Opcije korpusa i klasifikatora (zna\xC4\x8D" "enje kao u sortilo-cli --help):\n"
    "  -C, --directory MAPA, --dataset N, --train DATOTEKA, --name IME,\n"
    "  --rule length|stopwords, --min-word-length N, --min-occurrences N,\n"
    "  --algorithm nb|knn, --k N, --knn-plain, --allow-empty\n"
    "  --variant faithful|sound, --bayes-model, --alpha, --tfidf, --no-tfidf,\n"
    "  --sublinear-tf, --no-sublinear-tf, --decision multi|single, --folds,\n"
    "  --knn-features, --knn-vote, --knn-centroid, --bayes-scores, --bayes-idf,\n"
    "  --knn-weights, --knn-centroid-scale, --words, --word-pairs\n"
    "  (pobolj\xC5\xA1" "ana ina\xC4\x8Dica: odluka su sve kategorije iznad svojih pragova,\n"
    "  ocjene su njezine, od najbolje; --k od 1 do 1000, u izvornoj od 1 do 15)\n"
    "  (--train ovdje dolazi bez --test.) DATOTEKE se tra\xC5\xBE" "e u mapi iz koje je\n"
    "  naredba pokrenuta, i uz -C.\n"
    "\n"
    "Ostale opcije:\n"
    "  --top N                 koliko najboljih kategorija ispisati, 1 do 1000;\n"
    "                          zadano 5\n"
    "  --explain N             uz svaki dokument obja\xC5\xA1njenje odluke: naivni Bayes\n"
    "                          N rije\xC4\x8Di koje su najvi\xC5\xA1" "e pridonijele odlu\xC4\x8D" "enoj\n"
    "                          kategoriji prema drugoj najboljoj, k-NN najbli\xC5\xBEi\n"
    "                          dokumenti za u\xC4\x8D" "enje i po N zajedni\xC4\x8Dkih rije\xC4\x8Di\n"
    "                          (1 do 1000; polja u docs/reports.md)\n"
    "  --format text|json      text: retci kao gore (obja\xC5\xA1njenje u uvu\xC4\x8D" "enim\n"
    "                          retcima ispod); json: jedan JSON objekt po retku\n"
    "                          (UTF-8); zadano text\n"
    "                          (s --explain se dokument dr\xC5\xBEi cijeli u memoriji,\n"
    "                          najvi\xC5\xA1" "e 64 MiB; ve\xC4\x87i se odbija)\n"
    "  -h, --help              ova pomo\xC4\x87\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti\n"
    "  2  datoteku korpusa ili ulaz nije mogu\xC4\x87" "e pro\xC4\x8Ditati (ulaz koji nije\n"
    "     pro\xC4\x8Ditan do kraja nema retka, ostali ga imaju)\n"
    "  4  nema stop rije\xC4\x8Di ili korpus nema nijednog zapisa (bez --allow-empty)\n"
    "  5  nema dovoljno memorije\n"
    "  7  standardni izlaz nije mogu\xC4\x87" "e zapisati (pun disk, zatvoren izlaz)\n";

// Starts from the options file, then the command's flags override its values.
SSoundOptions SoundOptionsFor(const CliOptions& options) {
  SSoundOptions sound = LoadSoundOptionsFile();
  ApplySoundFlags(options.sound, options.useStopWords, options.minWordLength, options.minOccurrences, options.k, sound);
  return sound;
}

// How the inputs are judged: the scores of a text given as its words and,
// for --explain, the explanation of a text held whole.
struct SJudge {
  // Scores a text read as a stream of words; used when no explanation is asked for.
  std::function<SDocumentScores(IDocumentText&)> score;
  // Builds an explanation from a text held whole; used only with --explain.
  std::function<SExplanation(std::string_view)> explain;
  // Tells the output how to show the scores: Plain for the sound variant, Product for naive Bayes,
  // Votes for k-NN.
  EScoreKind kind = EScoreKind::Plain;
};

// The largest input that --explain holds whole.
constexpr uint64_t kMaxExplainedBytes = uint64_t{64} << 20;

// Scores every input in turn and prints its output as soon as it is known.
// An input that could not be read whole gets a message instead of a line;
// the others are still classified.
int ClassifyInputs(std::vector<CClassifyInput>& inputs, int top, const SClassifyOutput& output,
                   const SJudge& judge, IMessageSink& messages, std::FILE* out) {
  // Stays kCliOk unless some input fails. A failed input sets status 2 but does not stop the
  // inputs after it.
  int status = kCliOk;
  for (auto& input : inputs) {
    SDocumentScores scores;
    SExplanation explanation;
    // The text is read once into memory, then scored from memory and explained. An input over 64
    // MiB yields nothing, so it is neither scored nor explained, and Failure() says why.
    if (output.explain > 0) {
      // An explanation reads the text more than once: it is held, bounded.
      const std::optional<std::string> text = input.ReadWhole(kMaxExplainedBytes);
      if (text) {
        CDocumentTextInMemory memory(*text);
        scores = judge.score(memory);
        explanation = judge.explain(*text);
      }
    } else {
      scores = judge.score(input);
    }
    // Checked after scoring: an input that broke partway may already have fed words, yet it gets a
    // message and no line.
    if (!input.Failure().empty()) {
      messages.ShowMessage(input.Failure());
      status = kCliCorpusMissing;
      continue;
    }
    const std::string line = ClassifiedDocumentOutput(output, input.Name(), scores.decision, scores.ranked,
                                                      static_cast<size_t>(top), judge.kind,
                                                      output.explain > 0 ? &explanation : nullptr);
    // Each line is flushed as soon as it is written, so results appear one by one. The first write
    // failure ends the whole command with status 7.
    if (!WriteOut(out, line) || !FlushOut(out)) return kCliOutputFailed;
  }
  return status;
}

// Trains the sound variant and prints each input's decided names and its
// best scores.
int ClassifySound(const CliOptions& options, std::vector<CClassifyInput>& inputs, int top,
                  const SClassifyOutput& output, CClassifierEngine& engine, IMessageSink& messages, std::FILE* out) {
  const SSoundOptions sound = SoundOptionsFor(options);
  // options.knn chooses between the two sound classifiers; both are used through the same
  // interface.
  const auto classifier = options.knn ? MakeSoundKnn(sound) : MakeSoundBayes(sound);
  // Failed training is reported as an unreadable corpus (status 2).
  if (!classifier->Train(engine)) return kCliCorpusMissing;
  if (NoRecordsRefused(engine, true, options, messages)) return kCliEmptyInput;
  const CWordFilter filter = engine.WordFilter();
  // The lambdas capture `classifier` and `filter` by reference; both outlive ClassifyInputs, which
  // uses them.
  const SJudge judge{
      [&](IDocumentText& text) { return classifier->ScoreText(filter, text); },
      [&](std::string_view text) { return ExplainSound(*classifier, filter, text, output.explain); },
      EScoreKind::Plain};
  return ClassifyInputs(inputs, top, output, judge, messages, out);
}

}  // namespace

// Parses options, checks every input, trains, then classifies. Training comes after the input
// checks, so an unreadable input costs no training time.
int RunClassifyCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  // A command that names a model file takes another path, with no training.
  if (NamesModel(args)) return RunModelClassifyCommand(args, out, err);
  // Starts from the normal run's options and adds the three that belong only to classify.
  std::vector<SOptionSpec> specs(RunOptionSpecs().begin(), RunOptionSpecs().end());
  specs.push_back({"top", 0, true});
  specs.push_back({"explain", 0, true});
  specs.push_back({"format", 0, true});
  std::string error;
  const auto bad = [&](const std::string& text) {
    std::fprintf(err, "sortilo-cli classify: %s\n%s", text.c_str(), kClassifyUsage);
    return static_cast<int>(kCliBadArguments);
  };
  const auto parsed = ParseGnuOptions(args, specs, error);
  if (!parsed) return bad(error);
  CliOptions options;
  int top = 5;
  SClassifyOutput output;
  for (const auto& option : parsed->options) {
    std::optional<std::string> outputError;
    // Output options are tried first. A true result means the option was recognised, and
    // outputError is set only when its value is wrong.
    if (ApplyClassifyOutputOption(option.name, option.value, output, outputError)) {
      if (outputError) return bad(*outputError);
      continue;
    }
    if (option.name == "top") {
      const auto value = ParseIntInRange(option.value, 1, 1000);
      if (!value) return bad("opcija --top prima broj od 1 do 1000");
      top = *value;
      continue;
    }
    // Options of a normal run that have no meaning here are refused by name.
    for (const char* notHere : {"test", "write-learned", "write-results", "time", "save-settings", "version",
                                "report", "predictions"}) {
      if (option.name == notHere) return bad("opcija --" + std::string(notHere) + " ne vrijedi za classify");
    }
    if (ApplyRunOption(option, options, error) != EOptionUse::Applied) return bad(error);
  }
  // Help is printed only after all options parsed, so a wrong option still gives its error.
  if (options.help) {
    WriteOut(out, kClassifyHelp);
    return kCliOk;
  }
  // These checks run after help, so --help with a bad combination still prints help.
  if (!CheckKRange(options, error)) return bad(error);
  if (!options.name.empty() && options.trainFile.empty()) return bad("opcija --name vrijedi samo uz --train");
  if (options.dataset && !options.trainFile.empty()) return bad("opcija --dataset ne ide uz --train");

  std::vector<std::string> files = parsed->positional;
  // With no files, standard input is the one document.
  if (files.empty()) files.push_back("-");
  // Every input is checked before the training, read after it. Inputs are
  // named from where the command runs, also with -C.
  std::vector<CClassifyInput> inputs;
  bool readable = true;
  for (const auto& file : files) {
    // The path is made absolute now, from the current folder; the name stays as typed for messages
    // and output.
    inputs.emplace_back(file, file == "-" ? file : std::filesystem::absolute(file).string());
    const std::string problem = inputs.back().Check();
    if (!problem.empty()) {
      // Check reports in code page 1250; it is turned into UTF-8 for the terminal. Every input is
      // checked, so all problems are shown before the single return.
      std::fprintf(err, "%s\n", cp1250::ToUtf8(problem).c_str());
      readable = false;
    }
  }
  if (!readable) return kCliCorpusMissing;

  std::string trainFile = options.trainFile;
  // The training file is named from where the command runs, as the inputs are.
  if (!options.directory.empty() && !trainFile.empty()) trainFile = std::filesystem::absolute(trainFile).string();
  if (!PrepareRun(options, err)) return kCliBadArguments;
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  CPostavke settings = RunSettings(options, messages);
  // The sound variant takes its stop-word rule and minimum word length from its own options,
  // replacing the run settings.
  if (options.sound.sound) {
    // The sound variant's word rules, from its options file and flags.
    const SSoundOptions sound = SoundOptionsFor(options);
    settings.m_bUseStopWords = sound.useStopWords ? 1 : 0;
    settings.m_nMinWordLength = sound.minWordLength;
  }
  CClassifierEngine engine(progress, messages);
  engine.m_pPostavke = &settings;
  if (!trainFile.empty()) {
    std::string name = options.name;
    // With no --name, the corpus is named after the file's stem: "data/news.txt" gives "news".
    if (name.empty()) name = std::filesystem::path(trainFile).stem().string();
    engine.SetOwnCorpus(SOwnCorpus{trainFile, std::string(), cp1250::FromUtf8(name)});
  }
  engine.LoadStopWords();
  // Stop words are loaded before training; with none and no --allow-empty, the command ends with
  // status 4.
  if (StopWordsRefused(engine, settings, options, messages)) return kCliEmptyInput;

  // The sound variant trains and classifies on its own and never reaches the models below.
  if (options.sound.sound) return ClassifySound(options, inputs, top, output, engine, messages, out);

  // Both models live in this frame, and the engine keeps only a pointer to the one in use.
  CBayesModel bayes;
  CKnnModel knn;
  if (options.knn) {
    engine.m_pKnnModel = &knn;
    knn.SetPlainSearch(options.knnPlain);
    engine.TrainKnn();
  } else {
    engine.m_pBayesModel = &bayes;
    engine.TrainBayes();
  }
  // Tested after training, since the engine finds a missing corpus only while training.
  if (engine.CorpusWasMissing()) return kCliCorpusMissing;
  if (NoRecordsRefused(engine, true, options, messages)) return kCliEmptyInput;

  const CWordFilter filter = engine.WordFilter();
  SJudge judge;
  // k-NN scores are vote counts among the k neighbours, using the run's k and minimum occurrences.
  if (options.knn) {
    judge = {[&](IDocumentText& text) {
               return ScoreKnnDocument(knn, filter, text, settings.m_nK, settings.m_nMinOccurrences);
             },
             [&](std::string_view text) {
               return ExplainKnn(knn, filter, text, settings.m_nK, settings.m_nMinOccurrences, output.explain);
             },
             EScoreKind::Votes};
  } else {
    // Naive Bayes scores are the products the classification computes, shown as Product.
    judge = {[&](IDocumentText& text) { return ScoreBayesDocument(bayes, filter, text); },
             [&](std::string_view text) { return ExplainBayes(bayes, filter, text, output.explain); },
             EScoreKind::Product};
  }
  // Shares its input loop and exit status rules with the sound variant.
  return ClassifyInputs(inputs, top, output, judge, messages, out);
}
