#pragma once

// What the format readers share: the document list they fill, the result
// they report into, and the text helpers that keep every format's output
// within the record format.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_import/corpus_import.h"

namespace corpus_import {

enum class Split : uint8_t { Unassigned, Training, Test };

struct ImportedDocument {
  int32_t number = 0;
  std::vector<std::string> categories;  // code page 1250, distinct, in order
  std::vector<std::string> lines;       // code page 1250, without line ends
  Split split = Split::Unassigned;
};

class ImportContext {
 public:
  ImportContext(const ImportOptions& options, const ProgressCallback& progress, ImportResult& result)
      : m_options(options), m_progress(progress), m_result(result) {}

  const ImportOptions& options() const { return m_options; }
  ImportResult& result() { return m_result; }
  std::vector<ImportedDocument>& documents() { return m_documents; }

  // Tells the callback; false (and the result marked cancelled) when it cancels.
  bool Report(ImportProgress::Stage stage, int64_t done, int64_t total);
  void Skip(std::string source, SkipReason reason, uint64_t offset = 0, std::string detail = {});
  // Marks the import failed with `error`; returns false for the caller to pass on.
  bool Fail(std::string error);

 private:
  const ImportOptions& m_options;
  const ProgressCallback& m_progress;
  ImportResult& m_result;
  std::vector<ImportedDocument> m_documents;
};

// A path as the user reads it (UTF-8).
std::string ShowPath(const std::filesystem::path& path);
// Croatian text (UTF-8) for a system error number.
std::string SystemReason(int error);

// The bytes of a regular file no larger than `maxBytes`, or nothing with
// `reason` (Croatian, UTF-8) saying why not.
std::optional<std::string> ReadSourceFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& reason);

// Converts text in `encoding` to code page 1250; a character the code page
// cannot hold becomes '?' and is counted in `replaced`. Returns false with
// the offset of the first byte the encoding does not allow. A UTF-8 byte
// order mark at the start is dropped.
bool DecodeText(std::string_view bytes, TextEncoding encoding, std::string& out, int64_t& replaced,
                uint64_t& badOffset);

// Cuts code page 1250 text into lines at LF, CR LF or CR; control codes
// other than tab become '?' (counted in `replaced`); blank lines at the start
// and the end are dropped.
std::vector<std::string> TextLines(std::string_view text, int64_t& replaced);

// Drops blank (white space only) lines at both ends.
void TrimBlankLines(std::vector<std::string>& lines);
bool IsBlank(std::string_view line);

// A category name from code page 1250 text: trimmed; nothing when empty.
// `bad` is set when the name cannot stand in a category line (';' or a
// control code).
std::optional<std::string> CategoryName(std::string_view text, bool& bad);

// Adds `name` to `categories` unless it is there already.
void AddCategory(std::vector<std::string>& categories, std::string name);

// The readers of the four formats. Each returns false when the import
// cannot go on (the result says why, or that it was cancelled).
bool ReadFolders(ImportContext& context);
bool ReadCsv(ImportContext& context);
bool ReadReutersSgml(ImportContext& context);
bool ReadSmart(ImportContext& context);

// Gives every unassigned document a side: per category line, documents in
// an order shuffled by `seed`, the first round(n * share) to the test file,
// but never a whole group of more than one document.
void AssignStratifiedSplit(std::vector<ImportedDocument>& documents, double share, uint64_t seed);

// The record file text of `documents` (CR LF line ends).
std::string RecordFileText(const std::vector<const ImportedDocument*>& documents);

// Writes both files through temporary files in `dir`, renaming them into
// place only when both are complete. On failure nothing new is left and
// `error` says why.
bool WriteFilePair(const std::filesystem::path& training, const std::string& trainingText,
                   const std::filesystem::path& test, const std::string& testText, std::string& error);

}  // namespace corpus_import
