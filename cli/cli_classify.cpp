// sortilo-cli classify: trains on the chosen training file and classifies
// new text, one document per file (or standard input).
#include "cli/cli_classify.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/explain.h"
#include "bayes/bayes_document.h"
#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "cli/cli_explain.h"
#include "cli/cli_model_classify.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/gnu_options.h"
#include "cli/sound_flags.h"
#include "cli/terminal_sinks.h"
#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "engine/text_output.h"
#include "evaluation/predictions.h"
#include "fileio/atomic_output.h"
#include "fileio/file_errors.h"
#include "fileio/safe_input.h"
#include "knn/knn_document.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "settings/codepage.h"
#include "settings/sound_options.h"

namespace {

const char* const kClassifyUsage =
    "Upotreba: sortilo-cli classify [OPCIJE] [DATOTEKA...]   (sortilo-cli classify --help)\n";

const char* const kClassifyHelp =
    "Upotreba: sortilo-cli classify [OPCIJE] [DATOTEKA...]\n"
    "\n"
    "U\xC4\x8Di klasifikator na datoteci za u\xC4\x8D" "enje odabranog korpusa (kao obi\xC4\x8D" "an rad)\n"
    "pa klasificira nove dokumente: svaku navedenu DATOTEKU kao jedan dokument, a\n"
    "bez datoteka (ili s \"-\") standardni ulaz kao jedan dokument. Tekst se \xC4\x8Dita\n"
    "kao UTF-8 i pretvara u kodnu stranicu 1250 (neispravni nizovi i znakovi koje\n"
    "ona nema postaju \"?\"); rije\xC4\x8Di se izdvajaju kao u testnoj datoteci.\n"
    "\n"
    "Za svaki dokument ispisuje jedan redak na standardni izlaz, polja odvojena\n"
    "tabulatorom:\n"
    "  1. ime datoteke (\"-\" za standardni ulaz)\n"
    "  2. odlu\xC4\x8D" "ena kategorija kao \xC5\xA1to bi je klasifikacija zapisala (jedno ime ili\n"
    "     imena izjedna\xC4\x8D" "enih, svako s \";\"; prazno kad odluke nema)\n"
    "  3. najbolje kategorije s ocjenom, \"ime ocjena\" odvojeno s \"; \", od najbolje:\n"
    "     naivni Bayes daje umno\xC5\xBE" "ak vjerojatnosti koji ra\xC4\x8Duna klasifikacija\n"
    "     (float, %.6g), k-NN broj glasova me\xC4\x91u k susjeda\n"
    "\n"
    "Opcije korpusa i klasifikatora (zna\xC4\x8D" "enje kao u sortilo-cli --help):\n"
    "  -C, --directory MAPA, --dataset N, --train DATOTEKA, --name IME,\n"
    "  --rule length|stopwords, --min-word-length N, --min-occurrences N,\n"
    "  --algorithm nb|knn, --k N, --knn-plain, --allow-empty\n"
    "  --variant faithful|sound, --bayes-model, --alpha, --tfidf, --no-tfidf,\n"
    "  --sublinear-tf, --no-sublinear-tf, --decision multi|single, --folds,\n"
    "  --knn-features\n"
    "  (pobolj\xC5\xA1" "ana ina\xC4\x8Dica: odluka su sve kategorije iznad svojih pragova,\n"
    "  ocjene su njezine, od najbolje; --k do 1000)\n"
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
    "  -h, --help              ova pomo\xC4\x87\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti\n"
    "  2  datoteku korpusa ili ulaznu datoteku nije mogu\xC4\x87" "e pro\xC4\x8Ditati\n"
    "  4  nema stop rije\xC4\x8Di ili korpus nema nijednog zapisa (bez --allow-empty)\n"
    "  5  nema dovoljno memorije\n";

// A document to classify: its name as shown and its text (UTF-8 as read).
struct SInputDocument {
  std::string name;
  std::string text;
};

// Reads every input before anything is trained; false after a message.
bool ReadInputs(const std::vector<std::string>& files, std::vector<SInputDocument>& documents, std::FILE* err) {
  bool ok = true;
  for (const auto& file : files) {
    if (file == "-") {
      std::string text;
      char buffer[1 << 16];
      size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        text.append(buffer, got);
        if (text.size() > kMaxCorpusBytes) break;
      }
      if (text.size() > kMaxCorpusBytes) {
        std::fprintf(err, "Standardni ulaz je ve\xC4\x87i od %llu bajtova i ne \xC4\x8Dita se!\n",
                     static_cast<unsigned long long>(kMaxCorpusBytes));
        ok = false;
        continue;
      }
      documents.push_back({"-", std::move(text)});
      continue;
    }
    SInputText input = ReadInputFile(file, kMaxCorpusBytes);
    if (!input.Ok()) {
      std::fprintf(err, "%s\n", cp1250::ToUtf8(UnreadableFileMessage(cp1250::FromUtf8(file), input)).c_str());
      ok = false;
      continue;
    }
    documents.push_back({file, std::move(input.text)});
  }
  return ok;
}

SSoundOptions SoundOptionsFor(const CliOptions& options) {
  SSoundOptions sound = LoadSoundOptions(kSoundOptionsFileName);
  ApplySoundFlags(options.sound, options.useStopWords, options.minWordLength, options.minOccurrences, options.k, sound);
  return sound;
}

// The inputs as a record file of their own in a temporary file, removed
// when the object goes: the sound classifiers read a test file.
class CInputRecords {
 public:
  explicit CInputRecords(const std::vector<SInputDocument>& inputs) {
    char pattern[] = "/tmp/sortilo-classify-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) return;
    ::close(fd);
    m_path = pattern;
    std::string text;
    for (size_t i = 0; i < inputs.size(); ++i) {
      text += ".I " + std::to_string(i + 1) + "\r\n.C\r\n\r\n.W\r\n";
      const std::string body = cp1250::FromUtf8(inputs[i].text);
      size_t from = 0;
      while (from < body.size()) {
        size_t lf = body.find('\n', from);
        if (lf == std::string::npos) lf = body.size();
        std::string_view line(body.data() + from, lf - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line that would begin with ".I " would start a record.
        if (line.substr(0, 3) == ".I ") text += ' ';
        text.append(line);
        text += "\r\n";
        from = lf + 1;
      }
    }
    if (WriteFileAtomically(m_path, text) != 0) Remove();
  }
  ~CInputRecords() { Remove(); }
  CInputRecords(const CInputRecords&) = delete;
  CInputRecords& operator=(const CInputRecords&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  void Remove() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
    m_path.clear();
  }
  std::string m_path;
};

// Trains the sound variant and prints each input's decided names and its
// best scores.
int ClassifySound(const CliOptions& options, const std::vector<SInputDocument>& inputs, int top,
                  const SClassifyOutput& output, CClassifierEngine& engine, IMessageSink& messages, std::FILE* out) {
  const SSoundOptions sound = SoundOptionsFor(options);
  const CInputRecords records(inputs);
  if (records.Path().empty()) {
    messages.ShowMessage(CannotWriteMessage("/tmp/sortilo-classify-*", errno));
    return kCliWriteFailed;
  }
  engine.SetOwnCorpus(SOwnCorpus{engine.CorpusPath(true), records.Path(), engine.CorpusDisplayName()});
  const auto classifier = options.knn ? MakeSoundKnn(sound) : MakeSoundBayes(sound);
  if (!classifier->Train(engine)) return kCliCorpusMissing;
  if (NoRecordsRefused(engine, true, options, messages)) return kCliEmptyInput;
  const auto predictions = classifier->Classify(engine);
  if (!predictions) return kCliCorpusMissing;
  const size_t count = std::min(inputs.size(), predictions->documents.size());
  for (size_t i = 0; i < count; ++i) {
    const SDocumentPrediction& document = predictions->documents[i];
    // The decided names as a category string: one name alone, several each
    // followed by ";".
    std::string decided;
    for (const auto& name : document.decided) decided += document.decided.size() > 1 ? name + ";" : name;
    SExplanation explanation;
    if (output.explain > 0) {
      explanation = ExplainSound(*classifier, engine.WordFilter(), cp1250::FromUtf8(inputs[i].text), output.explain);
    }
    const std::string line = ClassifiedDocumentOutput(output, inputs[i].name, decided, document.scores,
                                                      static_cast<size_t>(top), false,
                                                      output.explain > 0 ? &explanation : nullptr);
    std::fputs(line.c_str(), out);
  }
  std::fflush(out);
  return kCliOk;
}

}  // namespace

int RunClassifyCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (NamesModel(args)) return RunModelClassifyCommand(args, out, err);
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
    for (const char* notHere : {"test", "write-learned", "write-results", "time", "save-settings", "version"}) {
      if (option.name == notHere) return bad("opcija --" + std::string(notHere) + " ne vrijedi za classify");
    }
    if (ApplyRunOption(option, options, error) != EOptionUse::Applied) return bad(error);
  }
  if (!options.sound.sound && options.k && *options.k > 15) return bad("opcija --k prima broj od 1 do 15");
  if (options.help) {
    std::fputs(kClassifyHelp, out);
    return kCliOk;
  }
  if (!options.name.empty() && options.trainFile.empty()) return bad("opcija --name vrijedi samo uz --train");
  if (options.dataset && !options.trainFile.empty()) return bad("opcija --dataset ne ide uz --train");

  std::vector<std::string> files = parsed->positional;
  if (files.empty()) files.push_back("-");
  std::vector<SInputDocument> inputs;
  if (!ReadInputs(files, inputs, err)) return kCliCorpusMissing;

  std::string trainFile = options.trainFile;
  // The training file is named from where the command runs, as the inputs are.
  if (!options.directory.empty() && !trainFile.empty()) trainFile = std::filesystem::absolute(trainFile).string();
  if (!EnterDirectory(options, err)) return kCliBadArguments;
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  CPostavke settings = RunSettings(options, messages);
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
    if (name.empty()) name = std::filesystem::path(trainFile).stem().string();
    engine.SetOwnCorpus(SOwnCorpus{trainFile, std::string(), cp1250::FromUtf8(name)});
  }
  engine.LoadStopWords();
  if (StopWordsRefused(engine, settings, options, messages)) return kCliEmptyInput;

  if (options.sound.sound) return ClassifySound(options, inputs, top, output, engine, messages, out);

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
  if (engine.CorpusWasMissing()) return kCliCorpusMissing;
  if (NoRecordsRefused(engine, true, options, messages)) return kCliEmptyInput;

  const CWordFilter filter = engine.WordFilter();
  for (const auto& input : inputs) {
    const std::string text = cp1250::FromUtf8(input.text);
    const SDocumentScores scores =
        options.knn ? ScoreKnnDocument(knn, filter, text, settings.m_nK, settings.m_nMinOccurrences)
                    : ScoreBayesDocument(bayes, filter, text);
    std::vector<std::pair<std::string, double>> ranked;
    for (const auto& score : scores.ranked) ranked.emplace_back(score.category, score.score);
    SExplanation explanation;
    if (output.explain > 0) {
      explanation = options.knn ? ExplainKnn(knn, filter, text, settings.m_nK, settings.m_nMinOccurrences, output.explain)
                                : ExplainBayes(bayes, filter, text, output.explain);
    }
    const std::string line = ClassifiedDocumentOutput(output, input.name, scores.decision, ranked,
                                                      static_cast<size_t>(top), options.knn,
                                                      output.explain > 0 ? &explanation : nullptr);
    std::fputs(line.c_str(), out);
  }
  std::fflush(out);
  return kCliOk;
}
