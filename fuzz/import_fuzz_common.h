#pragma once

// What every importer target checks after an import into "out": no
// temporary file is left whatever happened, and written files read back
// through the engine's own record loop as the records the summary counted,
// every line ending in CR LF and every category line holding names.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "corpus_import/corpus_import.h"
#include "engine/corpus.h"
#include "engine/sinks.h"
#include "fileio/safe_input.h"

namespace fuzzing {

class CRecordCounter final : public IRecordActions {
 public:
  void OnHeader(std::string_view, CLineReader& reader) override {
    ++records;
    if (ReadLineOrEmpty(reader) != ".C") std::abort();
    const std::string_view line = ReadLineOrEmpty(reader);
    if (line.empty()) std::abort();
    for (const auto name : SplitCategoryLine(line)) {
      if (name.empty()) std::abort();
    }
  }
  void OnTextLine(std::string_view) override {}
  void OnTextPiece(std::string_view, bool) override {}
  void OnEndOfText() override {}
  int32_t records = 0;
};

inline void CheckWrittenFile(const corpus_import::FileSummary& summary) {
  const SInputText input = ReadInputFile(summary.path.string(), kMaxCorpusBytes);
  if (!input.Ok()) std::abort();
  const std::string& text = input.text;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) std::abort();
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) std::abort();
    if (text[i] == '\x1A') std::abort();
  }
  if (!text.empty() && !text.ends_with("\r\n")) std::abort();
  CLineReader reader(text);
  CRecordCounter counter;
  CNullProgressSink progress;
  RunRecordLoop(reader, counter, progress);
  if (counter.records != summary.documents) std::abort();
}

// Runs the import of `options` (into "out", name "Out") and checks it.
inline void ImportAndCheck(corpus_import::ImportOptions options) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all("out", ec);
  options.outputDir = "out";
  options.name = "Out";
  const corpus_import::ImportResult result = corpus_import::ImportCorpus(options);
  if (fs::exists("out", ec)) {
    for (const auto& entry : fs::directory_iterator("out")) {
      const std::string name = entry.path().filename().string();
      if (name != "OutTraining.txt" && name != "OutTest.txt") std::abort();
      if (!result.ok) std::abort();  // a failed import writes nothing
    }
  }
  if (!result.ok) return;
  CheckWrittenFile(result.training);
  CheckWrittenFile(result.test);
}

}  // namespace fuzzing
