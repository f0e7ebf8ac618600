#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turns labelled text from other formats into a training and a test corpus
// file in the record format the engine reads. The importer never prints and
// never exits: everything it has to say comes back in ImportResult, and a
// caller may follow (and cancel) it through a progress callback.
//
// Document text and category names in the written files are code page 1250;
// the texts of the result (paths, reasons) are UTF-8.
namespace corpus_import {

enum class SourceFormat {
  Folders,      // one subfolder per category, one document per file
  Csv,          // RFC 4180 with a header row
  ReutersSgml,  // the reut2-*.sgm files of Reuters-21578, ModApte split
  Smart,        // a SMART collection: documents (.ALL) and relevance (.REL)
};

enum class TextEncoding { Utf8, Cp1250, Latin1 };

// Which part of a Reuters story becomes the document's text.
enum class StoryPart { All, Title, Body };

struct ImportOptions {
  SourceFormat format = SourceFormat::Folders;
  std::vector<std::filesystem::path> sources;
  std::filesystem::path outputDir;
  std::string name = "Corpus";  // the files are <name>Training.txt and <name>Test.txt
  TextEncoding encoding = TextEncoding::Utf8;  // folders, csv, smart
  // reuters-sgml: title and body (a story with neither: its whole text), the
  // title alone, or the body alone (the whole text of a story with neither);
  // with a part alone, a story left without text is skipped.
  StoryPart part = StoryPart::All;
  // Share of each category group that goes to the test file when the
  // source does not split itself, and the seed of that choice.
  double testShare = 0.3;
  uint64_t seed = 1;
  // csv
  std::string textColumn = "text";
  std::string labelColumn = "label";
  std::string labelSeparator;  // empty: the whole field is one label
  std::string splitColumn;     // empty: split by testShare and seed
  // Document numbers left out of both files.
  std::vector<int32_t> leaveOut;
  // No source file larger than this is read.
  uint64_t maxFileBytes = uint64_t{512} << 20;
};

// Why a document (or a whole source file) was not imported.
enum class SkipReason {
  InvalidEncoding,   // a byte sequence the declared encoding does not allow (at byteOffset)
  EmptyText,         // nothing but white space
  NoCategory,        // no usable category
  BadCategoryName,   // a category name holding ';' or a control character
  Unreadable,        // not a regular file, too large, or a read error (detail says which)
  BadRow,            // a CSV row with the wrong number of fields
  UnterminatedQuote, // a CSV file whose quoted field never closes (at byteOffset)
  BadSplitValue,     // a split column value other than train or test
  NotInCategory,     // a file outside any category folder
  LeftOut,           // named to be left out
  BadNumber,         // a document number that is no number or does not fit
};

struct SkippedDocument {
  std::string source;  // a path, "path, red N" for a CSV row, or "NEWID N"
  SkipReason reason;
  uint64_t byteOffset = 0;  // InvalidEncoding, UnterminatedQuote
  std::string detail;       // Unreadable: the system's reason
};

// Croatian text for a skipped document, UTF-8.
std::string Describe(const SkippedDocument& skipped);

struct FileSummary {
  std::filesystem::path path;
  int32_t documents = 0;
  int32_t categories = 0;  // distinct category names
};

// What stopped an import.
enum class ImportFailure {
  None,
  BadOptions,   // the options do not make sense
  Source,       // a source is missing, unreadable, empty or not of its format
  NoDocuments,  // nothing was left for the training file
  Write,        // an output file could not be written
  Cancelled,    // the progress callback said stop
};

struct ImportResult {
  bool ok = false;
  bool cancelled = false;
  ImportFailure failure = ImportFailure::None;
  std::string error;  // UTF-8, Croatian; set when !ok and !cancelled
  FileSummary training;
  FileSummary test;
  std::vector<SkippedDocument> skipped;
  int64_t replacedCharacters = 0;  // characters code page 1250 cannot hold, written as '?'
  int64_t droppedCharacters = 0;   // bytes and control codes left out by a format's own rules
  // Distinct category names with characters code page 1250 cannot hold,
  // written as \uXXXX so that no two names become one.
  int32_t escapedCategoryNames = 0;
};

// The importer's progress through its stages, `done` of `total` units of
// each: reading the sources (a thousand units for each source file, advanced
// as its documents are taken, so that one large file moves the bar too),
// dividing the documents between the two files (0 of 1, then 1 of 1), and
// writing them (documents written of all). `file` names the file read or
// written at the moment (UTF-8, valid during the call; empty when none).
// Return false to cancel; the import then stops and writes nothing.
struct ImportProgress {
  enum class Stage { Reading, Splitting, Writing } stage;
  int64_t done;
  int64_t total;
  std::string_view file = {};
};
using ProgressCallback = std::function<bool(const ImportProgress&)>;

// Reads the sources, splits, and writes both files into the output folder.
// The files appear together or not at all: they are written to temporary
// files beside them and renamed into place only when both are complete.
ImportResult ImportCorpus(const ImportOptions& options, const ProgressCallback& progress = {});

}  // namespace corpus_import
