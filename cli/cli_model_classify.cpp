// sortilo-cli classify --model: classifies with a model file, without the
// corpus; whole files, or a stream of JSON lines or records in memory that
// does not grow with the input.
#include "cli/cli_model_classify.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/gnu_options.h"
#include "cli/stream_lines.h"
#include "engine/batch_pipeline.h"
#include "engine/corpus.h"
#include "fileio/file_errors.h"
#include "fileio/safe_input.h"
#include "model/json_line.h"
#include "model/model_file.h"
#include "settings/codepage.h"

namespace {

// Short usage line that `bad` appends after each argument error.
const char* const kUsage =
    "Upotreba: sortilo-cli classify --model MODEL [OPCIJE] [DATOTEKA...]   (sortilo-cli classify --model x --help)\n";

// Full help, printed to standard output when -h or --help is met.
const char* const kHelp =
    "Upotreba: sortilo-cli classify --model MODEL [OPCIJE] [DATOTEKA...]\n"
    "\n"
    "Klasificira dokumente modelom koji je zapisala naredba \"sortilo-cli train\",\n"
    "bez korpusa i bez datoteke stop rije\xC4\x8Di: odluke i ocjene iste su kao u radu\n"
    "koji je model nau\xC4\x8Dio. Bez DATOTEKA (ili s \"-\") \xC4\x8Dita standardni ulaz.\n"
    "\n"
    "Opcije:\n"
    "  --model MODEL           datoteka modela (obavezno)\n"
    "  --input plain|jsonl|records\n"
    "                          plain (zadano): svaka DATOTEKA je jedan dokument,\n"
    "                          UTF-8; jsonl: svaki redak je objekt\n"
    "                          {\"id\": niz ili broj, \"text\": niz} u UTF-8; records:\n"
    "                          zapisi korpusa (.I, .C, .W; kodna stranica 1250)\n"
    "  --output text|jsonl     text: redak po dokumentu, polja odvojena tabulatorom\n"
    "                          (ime ili broj zapisa, odluka, najbolje kategorije s\n"
    "                          ocjenom); jsonl: JSON objekt po dokumentu (id,\n"
    "                          decision, categories, scores). Zadano jsonl uz\n"
    "                          --input jsonl, ina\xC4\x8D" "e text\n"
    "  --on-error stop|skip    neispravan redak ili zapis: poruka s brojem retka, pa\n"
    "                          stop (zadano) prekida rad, skip ga presko\xC4\x8Di\n"
    "  --threads 1|2           jsonl i records: \xC4\x8Ditanje i klasifikacija na dvije\n"
    "                          niti (zadano 1)\n"
    "  --top N                 koliko najboljih kategorija ispisati, 1 do 1000;\n"
    "                          zadano 5\n"
    "  -h, --help              ova pomo\xC4\x87\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti\n"
    "  2  model ili ulaznu datoteku nije mogu\xC4\x87" "e pro\xC4\x8Ditati\n"
    "  5  nema dovoljno memorije\n"
    "  7  standardni izlaz nije mogu\xC4\x87" "e zapisati (pun disk, zatvoren izlaz)\n"
    "  8  model je odbijen: nije model, krnj je, o\xC5\xA1te\xC4\x87" "en, neispravnog sadr\xC5\xBE" "aja\n"
    "     ili novijeg formata\n"
    "  9  neki redci ili zapisi ulaza nisu ispravni (poruka navodi broj retka)\n";

// The longest input line (JSON lines) or record text that is classified.
constexpr size_t kMaxDocumentBytes = size_t{16} << 20;

// EInput is the input kind chosen by --input; EOutput is the format chosen by --output.
enum class EInput { Plain, Jsonl, Records };
enum class EOutput { Text, Jsonl };

// `output` stays empty unless --output is given, so the default can follow the input kind: jsonl
// for jsonl input, text otherwise. `files` defaults to "-" for standard input.
struct SOptions {
  std::string model;
  EInput input = EInput::Plain;
  std::optional<EOutput> output;
  bool skipBadLines = false;
  int threads = 1;
  int top = 5;
  std::vector<std::string> files;
};

// Votes print as whole numbers; other scores use six significant digits in general notation.
std::string FormatScore(double score, bool votes) {
  if (votes) return std::to_string(static_cast<long long>(score));
  char buffer[64];
  const auto got = std::to_chars(buffer, buffer + sizeof buffer, score, std::chars_format::general, 6);
  return std::string(buffer, got.ptr);
}

// One classified document as an output line.
void AppendResult(std::string& out, EOutput format, std::string_view id, const SDocumentScores& scores, int top,
                  bool votes) {
  // `top` is clamped to the number of ranked categories.
  const size_t shown = std::min(scores.ranked.size(), static_cast<size_t>(top));
  if (format == EOutput::Text) {
    // The id is written as it is given. In JSON it is inserted raw after "id":, so it must already
    // be JSON text: ClassifyFiles quotes file names, and record ids are digit strings.
    out.append(id);
    out += '\t';
    out += cp1250::ToUtf8(scores.decision);
    out += '\t';
    for (size_t i = 0; i < shown; ++i) {
      if (i > 0) out += "; ";
      out += cp1250::ToUtf8(scores.ranked[i].category);
      out += ' ';
      out += FormatScore(scores.ranked[i].score, votes);
    }
    out += '\n';
    return;
  }
  out += "{\"id\":";
  out.append(id);
  out += ",\"decision\":";
  AppendJsonString(out, cp1250::ToUtf8(scores.decision));
  out += ",\"categories\":[";
  // Empty names produced by SplitCategoryLine are skipped, so the categories array holds only real
  // names.
  const std::vector<std::string_view> names = SplitCategoryLine(scores.decision);
  bool first = true;
  for (const auto name : names) {
    if (name.empty()) continue;
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, cp1250::ToUtf8(name));
  }
  out += "],\"scores\":[";
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) out += ',';
    out += "{\"category\":";
    AppendJsonString(out, cp1250::ToUtf8(scores.ranked[i].category));
    out += ",\"score\":";
    const double score = scores.ranked[i].score;
    // JSON has no infinity or NaN, so a non-finite score is written as null; the text form passes
    // every score to FormatScore.
    out += std::isfinite(score) ? FormatScore(score, votes) : std::string("null");
    out += '}';
  }
  out += "]}\n";
}

// Documents read and waiting for the scoring side: the id as output
// shows it and the text in code page 1250.
struct SDocumentBatch {
  struct SItem {
    std::string id;
    std::string text;
  };
  std::vector<SItem> items;
  size_t bytes = 0;
  size_t used = 0;  // items in use; the rest keep their buffers for reuse
  // The item at `used` is reused when one exists, so after Clear the strings keep their capacity
  // and later batches reallocate little.
  void Add(std::string_view id, std::string_view text) {
    if (used == items.size()) items.emplace_back();
    items[used].id.assign(id);
    items[used].text.assign(text);
    ++used;
    bytes += text.size();
  }
  // A batch is handed on at 256 documents or 1 MiB of text, whichever comes first. For example,
  // 300 short lines go as a batch of 256, and the other 44 are pushed by Finish.
  bool Full() const { return used >= 256 || bytes >= (size_t{1} << 20); }
  bool Empty() const { return used == 0; }
  void Clear() {
    used = 0;
    bytes = 0;
  }
};

// Reads JSON lines or records on the calling thread into SDocumentBatch objects and hands each
// full batch to CBatchPipeline, whose callback Score classifies the batch and writes its output.
// Take supplies an empty batch and Push hands a filled one over. m_writeFailed is atomic because
// Score sets it while the reading loops test it.
class CStreamClassifier {
 public:
  // m_pipeline's second argument is true only for --threads 2. m_batch is declared after
  // m_pipeline, so the pipeline exists before Take is called here.
  CStreamClassifier(CTrainedModel& model, const SOptions& options, std::FILE* out, std::FILE* err)
      : m_model(model),
        m_options(options),
        m_format(options.output.value_or(options.input == EInput::Jsonl ? EOutput::Jsonl : EOutput::Text)),
        m_out(out),
        m_err(err),
        m_pipeline([this](SDocumentBatch& batch) { Score(batch); }, options.threads > 1),
        m_batch(m_pipeline.Take()) {}

  // Reads one input to its end; false when the run is to stop.
  bool ReadInput(const std::string& name) {
    CInputFile file;
    CStreamLines::Source source;
    // Standard input is read with read(2), retrying on EINTR. The result is bytes read, 0 at end
    // of input, or -1 on any other error.
    if (name == "-") {
      source = [](char* buffer, size_t length) -> int64_t {
        for (;;) {
          const ssize_t got = ::read(0, buffer, length);
          if (got >= 0 || errno != EINTR) return got;
        }
      };
    } else {
      // The file is opened with a limit of 2^40 bytes.
      file = CInputFile::Open(name, uint64_t{1} << 40);
      if (!file.IsOpen()) {
        SInputText failure;
        failure.error = file.Error();
        failure.sysError = file.SysError();
        failure.limit = file.Limit();
        std::fprintf(m_err, "%s\n", cp1250::ToUtf8(UnreadableFileMessage(cp1250::FromUtf8(name), failure)).c_str());
        // An unopenable file is reported and remembered for the exit status, and true lets the run
        // go on with the next file.
        m_unreadable = true;
        return true;
      }
      source = [&file](char* buffer, size_t length) { return file.Read(buffer, length); };
    }
    CStreamLines lines(source, m_options.input == EInput::Records, kMaxDocumentBytes);
    // Only jsonl and records reach this class; plain input goes to ClassifyFiles.
    const bool go = m_options.input == EInput::Jsonl ? ReadJsonLines(name, lines) : ReadRecords(name, lines);
    if (lines.Failed()) {
      // "%s: čitanje nije uspjelo (%s)"
      std::fprintf(m_err, "sortilo-cli classify: %s: \xC4\x8Ditanje nije uspjelo (%s)\n", name.c_str(),
                   cp1250::ToUtf8(ErrorReason(errno)).c_str());
      m_unreadable = true;
    }
    // False stops the run, either after a bad line under --on-error stop or after an output write
    // failure.
    return go && !m_writeFailed;
  }

  // Waits for the documents still being scored; the exit status.
  int Finish() {
    // The last, partly filled batch is pushed before waiting, so its documents are scored too.
    if (!m_batch.Empty()) m_pipeline.Push(std::move(m_batch));
    m_pipeline.Finish();
    // Exit status priority: write failure first, then bad lines, then unreadable files. A run with
    // both a bad line and an unreadable file therefore exits with kCliBadInput.
    if (m_writeFailed) {
      std::fprintf(m_err, "sortilo-cli classify: standardni izlaz nije mogu\xC4\x87" "e pisati (%s)\n",
                   cp1250::ToUtf8(ErrorReason(m_writeError)).c_str());
      return kCliWriteFailed;
    }
    if (m_badLines > 0) {
      // "%lld neispravnih redaka ili zapisa preskočeno" / "rad je prekinut"
      std::fprintf(m_err, "sortilo-cli classify: neispravnih redaka ili zapisa: %lld%s\n", m_badLines,
                   m_options.skipBadLines ? " (presko\xC4\x8D" "eni)" : "; rad je prekinut");
      return kCliBadInput;
    }
    return m_unreadable ? kCliCorpusMissing : kCliOk;
  }

 private:
  // A bad line or record: the message, then whether to go on.
  bool Bad(const std::string& name, int64_t line, std::string_view reason) {
    // Every bad line is counted, skipped or not. Returning skipBadLines makes stop mode end
    // reading at the first one.
    ++m_badLines;
    std::fprintf(m_err, "sortilo-cli classify: %s, redak %lld: %.*s\n", name.c_str(), static_cast<long long>(line),
                 static_cast<int>(reason.size()), reason.data());
    return m_options.skipBadLines;
  }

  void Add(std::string_view id, std::string_view text) {
    m_batch.Add(id, text);
    // A full batch is pushed and replaced by a fresh one from the pipeline.
    if (m_batch.Full()) {
      m_pipeline.Push(std::move(m_batch));
      m_batch = m_pipeline.Take();
    }
  }

  bool ReadJsonLines(const std::string& name, CStreamLines& lines) {
    std::string_view line;
    bool tooLong = false;
    SJsonDocument document;
    std::string error;
    // Reading stops early once the scoring side has reported a write failure.
    while (!m_writeFailed && lines.Next(line, tooLong)) {
      if (tooLong) {
        if (!Bad(name, lines.LineNumber(), "redak je dulji od 16 MiB")) return false;
        continue;
      }
      if (!ParseJsonDocument(line, document, error)) {
        if (!Bad(name, lines.LineNumber(), error)) return false;
        continue;
      }
      // The JSON text is UTF-8 and is converted to code page 1250, the form the model scores; the
      // id is kept as parsed.
      Add(document.id, cp1250::FromUtf8(document.text));
    }
    return true;
  }

  // Records as a classification pass reads them: a header line, the line
  // after it, the category line, then the text from ".W" to the next
  // header.
  bool ReadRecords(const std::string& name, CStreamLines& lines) {
    std::string_view line;
    bool tooLong = false;
    std::string id;
    std::string text;
    int64_t headerLine = 0;
    // kOutside before the first header, kBeforeText after a header until its .W line, and kText
    // while collecting the record's text.
    enum { kOutside, kBeforeText, kText } state = kOutside;
    bool textTooLong = false;
    // Closes the current record. A record in kText is added, or reported when its text overflowed;
    // one still in kBeforeText is bad; kOutside has nothing open.
    const auto end = [&]() -> bool {
      if (state == kText) {
        if (textTooLong) return Bad(name, headerLine, "tekst zapisa dulji je od 16 MiB");
        Add(id, text);
        return true;
      }
      // "zapis bez retka .W"
      if (state == kBeforeText) return Bad(name, headerLine, "zapis nema redak .W");
      return true;
    };
    while (!m_writeFailed && lines.Next(line, tooLong)) {
      // Inside a record's text, every line that is not a new header is text, even one starting
      // with '.'. Each is kept with a trailing newline.
      if (state == kText && !StartsWith(line, ".I ")) {
        // Once the text would pass kMaxDocumentBytes it is dropped, and the flag keeps later lines
        // out. With text at 16 MiB minus 10 bytes, a 10-byte line plus its newline exceeds the
        // limit.
        if (tooLong || text.size() + line.size() + 1 > kMaxDocumentBytes) {
          textTooLong = true;
          text.clear();
        } else if (!textTooLong) {
          text.append(line);
          text += '\n';
        }
        continue;
      }
      if (StartsWith(line, ".I ")) {
        if (!end()) return false;
        // The output id is the document number from the header line, written as decimal text.
        id = std::to_string(ParseDocumentNumber(line));
        headerLine = lines.LineNumber();
        text.clear();
        textTooLong = false;
        state = kBeforeText;
        // The line after the header and the category line.
        lines.Next(line, tooLong);
        lines.Next(line, tooLong);
        continue;
      }
      // A .W line starts text only after a header; lines outside any record are ignored.
      if (state == kBeforeText && StartsWith(line, ".W")) state = kText;
    }
    // The last record has no following header, so it is closed here.
    const bool go = end();
    state = kOutside;
    return go;
  }

  // On the scoring side: every document of the batch, in order.
  void Score(SDocumentBatch& batch) {
    // After a write failure, later batches are not scored.
    if (m_writeFailed) return;
    // m_output is used only by the scoring side and is cleared per batch, keeping its capacity.
    m_output.clear();
    const bool votes = m_model.ScoresAreVotes();
    for (size_t i = 0; i < batch.used; ++i) {
      const SDocumentScores scores = m_model.Score(batch.items[i].text);
      AppendResult(m_output, m_format, batch.items[i].id, scores, m_options.top, votes);
    }
    // Each batch is written and flushed at once, so output keeps pace with streamed input. A short
    // write or failed flush records errno and sets the flag that stops both scoring and reading.
    if (std::fwrite(m_output.data(), 1, m_output.size(), m_out) != m_output.size() || std::fflush(m_out) != 0) {
      m_writeError = errno;
      m_writeFailed = true;
    }
  }

  CTrainedModel& m_model;
  const SOptions& m_options;
  EOutput m_format;
  std::FILE* m_out;
  std::FILE* m_err;
  std::string m_output;  // the scoring side's
  std::atomic<bool> m_writeFailed{false};
  int m_writeError = 0;
  long long m_badLines = 0;
  bool m_unreadable = false;
  CBatchPipeline<SDocumentBatch> m_pipeline;
  SDocumentBatch m_batch;
};

// Whole files (or standard input) as one document each, UTF-8.
int ClassifyFiles(CTrainedModel& model, const SOptions& options, std::FILE* out, std::FILE* err) {
  // Plain input defaults to text output.
  const EOutput format = options.output.value_or(EOutput::Text);
  bool unreadable = false;
  for (const auto& name : options.files) {
    std::string text;
    if (name == "-") {
      char buffer[1 << 16];
      size_t got = 0;
      // Reading stops once the text exceeds kMaxCorpusBytes, at most one buffer past the limit,
      // and oversized input is then reported as unreadable.
      while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 && text.size() <= kMaxCorpusBytes) {
        text.append(buffer, got);
      }
      if (std::ferror(stdin) || text.size() > kMaxCorpusBytes) {
        std::fprintf(err, "sortilo-cli classify: standardni ulaz nije mogu\xC4\x87" "e pro\xC4\x8Ditati\n");
        unreadable = true;
        continue;
      }
    } else {
      SInputText input = ReadInputFile(name, kMaxCorpusBytes);
      if (!input.Ok()) {
        std::fprintf(err, "%s\n", cp1250::ToUtf8(UnreadableFileMessage(cp1250::FromUtf8(name), input)).c_str());
        unreadable = true;
        continue;
      }
      text = std::move(input.text);
    }
    std::string id;
    // JSON output quotes and escapes the file name as the id; text output prints it as given.
    if (format == EOutput::Jsonl) AppendJsonString(id, name);
    else id = name;
    std::string line;
    AppendResult(line, format, id, model.Score(cp1250::FromUtf8(text)), options.top, model.ScoresAreVotes());
    // A failed write ends the loop; the flush and error check below report it.
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) break;
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "sortilo-cli classify: standardni izlaz nije mogu\xC4\x87" "e pisati (%s)\n",
                 cp1250::ToUtf8(ErrorReason(errno)).c_str());
    return kCliWriteFailed;
  }
  // Unreadable inputs do not stop the run but set the exit status to kCliCorpusMissing.
  return unreadable ? kCliCorpusMissing : kCliOk;
}

}  // namespace

// Scans the raw arguments before any parsing to choose this model-based classify command. --model
// or --model=... counts only before "--", after which it would be a positional name.
bool NamesModel(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--") return false;
    if (arg == "--model" || arg.rfind("--model=", 0) == 0) return true;
  }
  return false;
}

int RunModelClassifyCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const std::vector<SOptionSpec> specs = {{"model", 0, true},   {"input", 0, true}, {"output", 0, true},
                                          {"on-error", 0, true}, {"threads", 0, true}, {"top", 0, true},
                                          {"help", 'h', false}};
  std::string error;
  const auto bad = [&](const std::string& text) {
    std::fprintf(err, "sortilo-cli classify: %s\n%s", text.c_str(), kUsage);
    return static_cast<int>(kCliBadArguments);
  };
  const auto parsed = ParseGnuOptions(args, specs, error);
  // The hint is added because only this command's options are accepted once --model is given.
  if (!parsed) return bad(error + " (uz --model vrijede samo opcije iz sortilo-cli classify --model x --help)");
  SOptions options;
  for (const auto& option : parsed->options) {
    if (option.name == "help") {
      std::fputs(kHelp, out);
      return kCliOk;
    }
    if (option.name == "model") {
      options.model = option.value;
    } else if (option.name == "input") {
      if (option.value == "plain") options.input = EInput::Plain;
      else if (option.value == "jsonl") options.input = EInput::Jsonl;
      else if (option.value == "records") options.input = EInput::Records;
      else return bad("opcija --input prima plain, jsonl ili records");
    } else if (option.name == "output") {
      if (option.value == "text") options.output = EOutput::Text;
      else if (option.value == "jsonl") options.output = EOutput::Jsonl;
      else return bad("opcija --output prima text ili jsonl");
    } else if (option.name == "on-error") {
      if (option.value == "skip") options.skipBadLines = true;
      else if (option.value == "stop") options.skipBadLines = false;
      else return bad("opcija --on-error prima stop ili skip");
    } else if (option.name == "threads") {
      const auto value = ParseIntInRange(option.value, 1, 2);
      if (!value) return bad("opcija --threads prima 1 ili 2");
      options.threads = *value;
    } else if (option.name == "top") {
      const auto value = ParseIntInRange(option.value, 1, 1000);
      if (!value) return bad("opcija --top prima broj od 1 do 1000");
      options.top = *value;
    }
  }
  if (options.model.empty()) return bad("nedostaje --model DATOTEKA");
  options.files = parsed->positional;
  // With no files named, standard input is read.
  if (options.files.empty()) options.files.push_back("-");

  const SModelLoad load = LoadModelFile(options.model);
  if (!load.Ok()) {
    std::fprintf(err, "%s\n", cp1250::ToUtf8(ModelErrorMessage(cp1250::FromUtf8(options.model), load)).c_str());
    if (load.error == EModelError::OutOfMemory) return kCliOutOfMemory;
    return load.error == EModelError::Unreadable ? kCliCorpusMissing : kCliModelRefused;
  }
  CTrainedModel& model = *load.model;
  // A partial model holds only one shard's counts and is refused until merged.
  if (model.info.partial) {
    // "Model %s je djelomičan (brojevi jednog dijela); spojite dijelove naredbom sortilo-cli merge."
    std::fprintf(err,
                 "Model %s je djelomi\xC4\x8D" "an (brojevi jednog dijela); spojite dijelove naredbom sortilo-cli merge.\n",
                 options.model.c_str());
    return kCliModelRefused;
  }
  // Plain input reads whole files; jsonl and records go through the streaming classifier.
  if (options.input == EInput::Plain) return ClassifyFiles(model, options, out, err);
  CStreamClassifier classifier(model, options, out, err);
  for (const auto& file : options.files) {
    // A false from ReadInput skips the remaining files. Finish still runs to drain the pipeline
    // and pick the exit status.
    if (!classifier.ReadInput(file)) break;
  }
  return classifier.Finish();
}
