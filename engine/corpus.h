#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/safe_input.h"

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

// A corpus of the user's own: a training and a test file in the record
// format, anywhere, with the name shown in figures and files.
struct SOwnCorpus {
  std::string trainingPath;
  std::string testPath;
  std::string name;
};

// A whole corpus file in memory, cut at the first Ctrl-Z (0x1A), which ends a
// text file. Returns nothing when the file cannot be opened.
std::optional<std::string> ReadCorpusFile(const std::string& path);

// The same, saying why a file could not be read: only regular files of at
// most kMaxCorpusBytes are read.
SInputText ReadCorpusText(const std::string& path);

// The user's message (code page 1250) for a file that could not be read,
// naming `shownPath`: "Datoteka %s nije nađena!" when it does not exist.
std::string UnreadableFileMessage(const std::string& shownPath, const SInputText& failure);

// The number of records (".I " header lines) of a corpus text.
int32_t CountRecords(std::string_view text);

// Splits text into lines: a line runs to the next LF, which is removed with a
// CR right before it; a last line without LF is still a line. The text is
// either in memory or a file read in blocks, so that only a bounded part of
// it is held at a time; the file ends at its first Ctrl-Z (0x1A).
//
// From a file, a line of up to kMaxWholeLine bytes comes whole; a longer one
// comes in pieces: Next() gives its first piece and Partial() is true while
// more follow, which NextPiece() gives in order (the last one with Partial()
// false). Calling Next() in the middle of a long line skips the rest of it.
// A line or piece stays valid until the next call of Next() or NextPiece().
class CLineReader {
 public:
  static constexpr size_t kMaxWholeLine = size_t{1} << 20;

  explicit CLineReader(std::string_view text) : m_text(text) {}
  // Reads an open file in blocks of a buffer of `bufferSize` bytes (lines
  // longer than that come in pieces).
  CLineReader(CInputFile file, size_t bufferSize = kMaxWholeLine);
  CLineReader(const CLineReader&) = delete;
  CLineReader& operator=(const CLineReader&) = delete;

  // Opens a corpus file (a regular file of at most kMaxCorpusBytes) for
  // reading in blocks, and reads the first block. Nothing when it cannot be
  // read; `failure` then says why.
  static std::unique_ptr<CLineReader> OpenFile(const std::string& path, size_t bufferSize = kMaxWholeLine,
                                               SInputText* failure = nullptr);

  // The next line (or the first piece of a long one), or nothing at the end
  // (a failed read).
  std::optional<std::string_view> Next();
  // True while the line last given has more pieces to come.
  bool Partial() const { return m_partial; }
  // The next piece of a long line; empty when the line has none left.
  std::string_view NextPiece();
  // Reads to the end, counting the lines that start with `marker` (the
  // rest of a long line in hand is skipped first).
  int32_t CountLinesStartingWith(std::string_view marker);
  // The size of the file when it was opened (0 for a text in memory).
  uint64_t FileSize() const { return m_file.IsOpen() ? m_file.Size() : 0; }
  // True when reading the file failed before its end; Failure() says why.
  bool Failed() const { return m_failed; }
  SInputText Failure() const;

 private:
  // Reads more of the file behind the unread bytes; false when nothing came.
  bool Fill();
  // Gives the bytes from m_pos up to the next LF (or the end of the text),
  // or a piece of them when they do not fit in the buffer.
  std::string_view Take();

  std::string_view m_text;  // in memory: the whole text; from a file: the buffer's filled part
  size_t m_pos = 0;
  CInputFile m_file;
  std::unique_ptr<char[]> m_buffer;
  size_t m_capacity = 0;
  size_t m_scanned = 0;  // bytes from m_pos known to hold no LF
  bool m_eof = true;
  bool m_partial = false;
  bool m_failed = false;
};

// The number of records of the lines a reader gives, read to their end.
int32_t CountRecords(CLineReader& reader);

// The per-pass actions of the record-reading loop.
class IRecordActions {
 public:
  virtual ~IRecordActions() = default;
  // A header line (".I ..."). The action reads the skipped line and the
  // category line itself from `reader`; a failed read gives an empty line.
  virtual void OnHeader(std::string_view header, CLineReader& reader) = 0;
  virtual void OnTextLine(std::string_view line) = 0;
  // A text line too long to be held whole (see CLineReader), in pieces in
  // order; `last` marks its final piece. The pieces together are the line:
  // an action gives them to a CLinePieceSplitter to get the line's words.
  virtual void OnTextPiece(std::string_view piece, bool last) = 0;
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
