#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IProgressSink;

// The three corpora the program knows, each a training and a test file in
// the working directory.
struct CorpusInfo {
  const char* trainingFile;
  const char* testFile;
  const char* displayName;
  int32_t trainingRange;  // progress bar range of a training pass
  int32_t testRange;      // progress bar range of a classification pass
};

// The corpus of a dataset index 0..2, or nothing for any other value.
std::optional<CorpusInfo> CorpusFor(int32_t dataset);

// A whole corpus file in memory, cut at the first Ctrl-Z (0x1A), which ends a
// text file. Returns nothing when the file cannot be opened.
std::optional<std::string> ReadCorpusFile(const std::string& path);

// Splits text into lines: a line runs to the next LF, which is removed with a
// CR right before it; a last line without LF is still a line.
class CLineReader {
 public:
  explicit CLineReader(std::string_view text) : m_text(text) {}
  // The next line, or nothing at the end (a failed read).
  std::optional<std::string_view> Next();

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

// The per-pass actions of the record-reading loop.
class IRecordActions {
 public:
  virtual ~IRecordActions() = default;
  // A header line (".I ..."). The action reads the skipped line and the
  // category line itself from `reader`; a failed read gives an empty line.
  virtual void OnHeader(std::string_view header, CLineReader& reader) = 0;
  virtual void OnTextLine(std::string_view line) = 0;
  virtual void OnEndOfText() = 0;
};

// Reads the records of a corpus file: ".I " header, skipped line, category
// line, ".W", text lines up to the next header. Steps the progress sink once
// per header and ends before a header once the sink asks to stop. Lines outside the format (before the first header, or after a
// category line and neither ".W" nor a header) are skipped.
void RunRecordLoop(CLineReader& reader, IRecordActions& actions, IProgressSink& progress);

// Reads the next line of a header action, empty when the file has ended.
std::string_view ReadLineOrEmpty(CLineReader& reader);

// The document number of a header line: the text after its first three
// characters as a decimal integer (leading white space and a sign allowed,
// digits up to the first other character, 0 without digits; clamped to 32 bits).
int32_t ParseDocumentNumber(std::string_view header);

// The names of a category line: the whole line when it holds no ';';
// otherwise each name up to its ';', left to right, ending at an empty name.
// Text after the last ';' is ignored.
std::vector<std::string_view> SplitCategoryLine(std::string_view line);

bool StartsWith(std::string_view line, std::string_view marker);
