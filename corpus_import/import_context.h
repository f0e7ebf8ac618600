#pragma once

// What the format readers share: the document list they fill, the result
// they report into, and the text helpers that keep every format's output
// within the record format.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_import/corpus_import.h"

namespace corpus_import {

enum class Split : uint8_t { Unassigned, Training, Test };

// A document as it is kept until it is written: small, so that many short
// documents take little more memory than their text.
struct ImportedDocument {
  int32_t number = 0;
  Split split = Split::Unassigned;
  uint32_t categories = 0;  // its category line (ImportContext::CategoryNames)
  std::string text;         // code page 1250 lines joined by '\n', no blank line at either end
};

class ImportContext {
 public:
  ImportContext(const ImportOptions& options, const ProgressCallback& progress, ImportResult& result)
      : m_options(options), m_progress(progress), m_result(result) {}

  const ImportOptions& options() const { return m_options; }
  const std::vector<ImportedDocument>& documents() const { return m_documents; }
  ImportResult& result() { return m_result; }
  std::vector<ImportedDocument>& documents() { return m_documents; }

  // The id of the category line of `names` (distinct, in order), and back.
  uint32_t CategoryLine(const std::vector<std::string>& names);
  const std::vector<std::string>& CategoryNames(uint32_t line) const { return m_lines[line]; }

  // Tells the callback; false (and the result marked cancelled) when it cancels.
  bool Report(ImportProgress::Stage stage, int64_t done, int64_t total, std::string_view file = {});
  // Reading: `part` (0 to 1) of source file `index` of `files` taken.
  bool ReportReading(size_t index, size_t files, double part = 0.0, std::string_view file = {});
  void Skip(std::string source, SkipReason reason, uint64_t offset = 0, std::string detail = {});
  // Marks the import failed with `error`; returns false for the caller to pass on.
  bool Fail(std::string error);
  // Notes that category name `written` (code page 1250) stands for `source`
  // (UTF-8, as the source has it); `escaped` when it holds \u escapes. False
  // (and the import failed, naming both) when another source name already
  // became that name.
  bool NoteCategoryName(const std::string& written, std::string_view source, bool escaped);

 private:
  const ImportOptions& m_options;
  const ProgressCallback& m_progress;
  ImportResult& m_result;
  std::vector<ImportedDocument> m_documents;
  std::vector<std::vector<std::string>> m_lines;
  std::map<std::vector<std::string>, uint32_t> m_lineIds;
  std::map<std::string, std::string> m_categorySources;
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
// With `escape`, such a character is written as \uXXXX (\UXXXXXXXX past
// U+FFFF) instead, for category names that must stay apart.
bool DecodeText(std::string_view bytes, TextEncoding encoding, std::string& out, int64_t& replaced,
                uint64_t& badOffset, bool escape = false);

// Whether DecodeText would take `bytes`, without decoding them.
bool CheckText(std::string_view bytes, TextEncoding encoding, uint64_t& badOffset);

// Cuts code page 1250 text into lines at LF, CR LF or CR; control codes
// other than tab become '?' (counted in `replaced`); blank lines at the start
// and the end are dropped.
std::vector<std::string> TextLines(std::string_view text, int64_t& replaced);

// TextLines joined by '\n', built without a line list.
std::string DocumentText(std::string_view text, int64_t& replaced);

// Lines joined by '\n'.
std::string JoinLines(const std::vector<std::string>& lines);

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
void AssignStratifiedSplit(ImportContext& context, double share, uint64_t seed);

// The category line as the record format writes it: one name alone, several
// each followed by ';'.
std::string CategoryLineText(const std::vector<std::string>& names);

// The records of `documents` (CR LF line ends), handed to `flush` a buffer
// at a time with the number of documents done; false as soon as `flush` fails.
using FlushBytes = std::function<bool(std::string_view bytes, size_t done)>;
bool WriteRecords(const ImportContext& context, const std::vector<const ImportedDocument*>& documents,
                  const FlushBytes& flush);

// Writes both files through temporary files beside them and commits them
// together. On failure nothing new is left and `error` says why.
// Progress goes to the context's callback, which may cancel.
bool WriteFilePair(ImportContext& context, const std::filesystem::path& training,
                   const std::vector<const ImportedDocument*>& trainingDocuments, const std::filesystem::path& test,
                   const std::vector<const ImportedDocument*>& testDocuments, std::string& error);

}  // namespace corpus_import
