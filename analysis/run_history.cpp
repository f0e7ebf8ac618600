/*
 * Keeps a tab-separated list of runs (a header line, then ten fields per row) and one predictions
 * file per run under a "runs" subfolder. LoadRuns reads the list and ParseRunList checks each row.
 * RunListText writes the list back, turning tabs and line ends in text fields into spaces.
 * AppendRun loads the list, picks a free id from the local time and a counter, writes the
 * predictions file before the list, and deletes the files of dropped runs only after the list is
 * written. KeepRun builds a record and appends it under HistoryFolder().
 */
#include "analysis/run_history.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "evaluation/report_files.h"
#include "fileio/atomic_output.h"
#include "fileio/file_errors.h"
#include "fileio/safe_input.h"
#include "settings/codepage.h"

namespace {

// ParseRunList refuses any text whose first line is not exactly this.
constexpr std::string_view kHeader = "sortilo-runs\t1";
// Seven text fields, then micro F1, macro F1 and the document count.
constexpr size_t kFields = 10;

// A field with a tab or line end would split its row or add one, so these become spaces: "a\tb\n"
// gives "a b ".
std::string Clean(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
  }
  return out;
}

// Keeps empty pieces and gives n+1 pieces for n separators: "a\t\tb" gives "a", "", "b", and empty
// text gives one empty piece. The views point into `line`, which must outlive them.
std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (true) {
    const size_t at = line.find(separator, from);
    parts.push_back(line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return parts;
}

// The whole field must be the number, and it must lie in [0, 1]: "0.5x", an empty field and "1.2"
// all fail.
bool ParseReal(std::string_view text, double& value) {
  const auto got = std::from_chars(text.data(), text.data() + text.size(), value);
  return got.ec == std::errc() && got.ptr == text.data() + text.size() && value >= 0.0 && value <= 1.0;
}

// An id may name a file: letters, digits and '-' only.
bool ValidId(std::string_view id) {
  // With no '/' or '.' allowed, an id can't lead RunPredictionsPath out of the runs folder.
  if (id.empty() || id.size() > 64) return false;
  for (const char ch : id) {
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '-')) return false;
  }
  return true;
}

std::string ListPath(const std::string& folder) { return folder + "/runs.tsv"; }

}  // namespace

std::string HistoryFolder() {
  if (const char* own = std::getenv("SORTILO_DATA_DIR"); own != nullptr && *own != '\0') return own;
  // XDG_DATA_HOME counts only as an absolute path, while an empty SORTILO_DATA_DIR or HOME counts
  // as unset.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return std::string(data) + "/sortilo";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.local/share/sortilo";
  }
  return {};
}

std::optional<std::vector<SRunRecord>> ParseRunList(std::string_view text, std::string& error) {
  std::vector<SRunRecord> runs;
  const std::vector<std::string_view> lines = Split(text, '\n');
  if (lines.empty() || lines.front() != kHeader) {
    error = "popis izvedbi ne po\xC4\x8Dinje retkom \"sortilo-runs\t1\"";
    return std::nullopt;
  }
  for (size_t l = 1; l < lines.size(); ++l) {
    if (lines[l].empty()) continue;
    const auto fields = Split(lines[l], '\t');
    SRunRecord run;
    // A row with the wrong field count gets an empty view here, which from_chars rejects, and the
    // combined check below then reports the line.
    const auto documents = fields.size() == kFields ? fields[9] : std::string_view();
    const auto got = std::from_chars(documents.data(), documents.data() + documents.size(), run.documents);
    if (fields.size() != kFields || !ValidId(fields[0]) || !ParseReal(fields[7], run.microF1) ||
        !ParseReal(fields[8], run.macroF1) || got.ec != std::errc() || got.ptr != documents.data() + documents.size() ||
        run.documents < 0) {
      error = "popis izvedbi je o\xC5\xA1te\xC4\x87" "en u retku " + std::to_string(l + 1);
      return std::nullopt;
    }
    run.id = fields[0];
    run.time = fields[1];
    run.source = fields[2];
    run.corpus = fields[3];
    run.algorithm = fields[4];
    run.variant = fields[5];
    run.settings = fields[6];
    runs.push_back(std::move(run));
    // More than 2 * kMaxRuns (400) rows is refused, even though AppendRun itself keeps only
    // kMaxRuns.
    if (runs.size() > kMaxRuns * 2) {
      error = "popis izvedbi ima previ\xC5\xA1" "e redaka";
      return std::nullopt;
    }
  }
  return runs;
}

// Fields go out in the order ParseRunList reads them. Only text fields pass through Clean, so a
// round trip changes nothing else.
std::string RunListText(const std::vector<SRunRecord>& runs) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& run : runs) {
    out += Clean(run.id) + '\t' + Clean(run.time) + '\t' + Clean(run.source) + '\t' + Clean(run.corpus) + '\t' +
           Clean(run.algorithm) + '\t' + Clean(run.variant) + '\t' + Clean(run.settings) + '\t' +
           RealText(run.microF1) + '\t' + RealText(run.macroF1) + '\t' + std::to_string(run.documents) + '\n';
  }
  return out;
}

std::optional<std::vector<SRunRecord>> LoadRuns(const std::string& folder, std::string& error) {
  const std::string path = ListPath(folder);
  std::error_code exists;
  // A list that does not exist, or whose existence can't be checked (exists then gives false),
  // counts as an empty history.
  if (!std::filesystem::exists(path, exists)) return std::vector<SRunRecord>{};
  const SInputText input = ReadInputFile(path, kMaxHistoryBytes);
  if (!input.Ok()) {
    error = "Datoteku " + path + " nije mogu\xC4\x87" "e pro\xC4\x8Ditati (" +
            cp1250::ToUtf8(InputErrorReason(input.error, input.sysError, input.limit)) + ")";
    return std::nullopt;
  }
  std::string reason;
  auto runs = ParseRunList(input.text, reason);
  if (!runs) error = path + ": " + reason;
  return runs;
}

std::optional<SRunRecord> AppendRun(const std::string& folder, SRunRecord record, const SPredictionSet& predictions,
                                    std::string& error) {
  if (folder.empty()) {
    error = "nema mape za povijest izvedbi (HOME nije postavljen)";
    return std::nullopt;
  }
  std::error_code made;
  std::filesystem::create_directories(folder + "/runs", made);
  if (made) {
    error = "Mapu " + folder + "/runs nije mogu\xC4\x87" "e napraviti (" + cp1250::ToUtf8(ErrorReason(made.value())) + ")";
    return std::nullopt;
  }
  // The list is loaded before anything is written, so a damaged list stops the append with every
  // file left as it was.
  auto runs = LoadRuns(folder, error);
  if (!runs) return std::nullopt;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32], shown[32];
  // Both texts come from one reading of the clock, so the id and the time field agree: 18:45:01 on
  // 2026-12-15 gives "20261215-184501" and "2026-12-15 18:45:01".
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S", &local);
  record.time = shown;
  // A second run in the same second gets "-2". A predictions file left on disk without a list
  // entry also makes its id count as taken.
  for (int counter = 1;; ++counter) {
    record.id = std::string(stamp) + '-' + std::to_string(counter);
    bool taken = false;
    for (const auto& run : *runs) taken |= run.id == record.id;
    std::error_code ignored;
    if (!taken && !std::filesystem::exists(RunPredictionsPath(folder, record), ignored)) break;
  }
  const std::string predictionsPath = RunPredictionsPath(folder, record);
  // The predictions are written first, so the list never names a run that has no file.
  if (const int failure = WriteFileAtomically(predictionsPath, PredictionsCsv(predictions)); failure != 0) {
    error = "Datoteku " + predictionsPath + " nije mogu\xC4\x87" "e zapisati (" + cp1250::ToUtf8(ErrorReason(failure)) + ")";
    return std::nullopt;
  }
  runs->push_back(record);
  std::vector<SRunRecord> dropped;
  // The list is oldest first, so the front is cut off: with 201 runs after the push, the oldest
  // one moves to `dropped`.
  if (runs->size() > kMaxRuns) {
    dropped.assign(runs->begin(), runs->end() - static_cast<std::ptrdiff_t>(kMaxRuns));
    runs->erase(runs->begin(), runs->end() - static_cast<std::ptrdiff_t>(kMaxRuns));
  }
  if (const int failure = WriteFileAtomically(ListPath(folder), RunListText(*runs)); failure != 0) {
    error = "Datoteku " + ListPath(folder) + " nije mogu\xC4\x87" "e zapisati (" + cp1250::ToUtf8(ErrorReason(failure)) + ")";
    std::error_code ignored;
    // The list on disk stays the old one, so the new predictions file is removed to leave no file
    // that no entry names.
    std::filesystem::remove(predictionsPath, ignored);
    return std::nullopt;
  }
  // Old files go only once the written list no longer names them; a failed removal is ignored.
  for (const auto& run : dropped) {
    std::error_code ignored;
    std::filesystem::remove(RunPredictionsPath(folder, run), ignored);
  }
  return record;
}

std::string RunPredictionsPath(const std::string& folder, const SRunRecord& run) {
  return folder + "/runs/" + run.id + ".csv";
}

// k appears only for k-NN. Under stop words the minimum word length is left out, because the word
// filter then ignores it.
std::string RunSettingsText(bool knn, int k, int minOccurrences, int minWordLength, bool stopWords) {
  std::string settings = knn ? "k " + std::to_string(k) + ", " : std::string();
  settings += "najmanje pojavljivanja " + std::to_string(minOccurrences) + ", ";
  settings += stopWords ? std::string("stop rije\xC4\x8Di") : "najmanja duljina " + std::to_string(minWordLength);
  return settings;
}

bool KeepRun(const char* source, const std::string& corpus, bool knn, bool sound, const std::string& settings,
             double microF1, double macroF1, int32_t documents, const SPredictionSet& predictions, std::string& error) {
  // id and time stay empty here, since AppendRun fills them in; only success is returned, with the
  // message in `error`.
  SRunRecord record;
  record.source = source;
  record.corpus = corpus;
  record.algorithm = knn ? "knn" : "nb";
  record.variant = sound ? "sound" : "faithful";
  record.settings = settings;
  record.microF1 = microF1;
  record.macroF1 = macroF1;
  record.documents = documents;
  return AppendRun(HistoryFolder(), record, predictions, error).has_value();
}
