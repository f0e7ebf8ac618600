/*
 * Reads corpus files in the record format. It covers the table of named corpora, whole-file reads
 * cut at Ctrl-Z, and the messages for files that cannot be read. CLineReader walks either a text
 * in memory or a file through a fixed buffer: Fill moves the unread bytes to the buffer front and
 * appends the next block, and Take finds the next LF or gives a buffer-full piece when none fits.
 * Next and NextPiece drive Take, and CountLinesStartingWith scans the same buffer. RunRecordLoop
 * reads records through a reader, hands headers, text lines and pieces to IRecordActions, and
 * steps the progress sink.
 */
#include "engine/corpus.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/sinks.h"
#include "engine/text_format.h"
#include "fileio/file_errors.h"

std::optional<CorpusInfo> CorpusFor(int32_t dataset) {
  switch (dataset) {
    case 0:
      return CorpusInfo{"ReutersTraining.txt", "ReutersTest.txt", "Reuters", 7790, 3309};
    case 1:
      return CorpusInfo{"MedlineTraining.txt", "MedlineTest.txt", "Medline", 708, 325};
    case 2:
      return CorpusInfo{"MedlineTrainingK31.txt", "MedlineTestK31.txt", "Medline bez K31", 472, 224};
    default:
      return std::nullopt;
  }
}

SInputText ReadCorpusText(const std::string& path) {
  SInputText input = ReadInputFile(path, kMaxCorpusBytes);
  if (input.Ok()) {
    // Ctrl-Z and everything after it are dropped, so "ab\x1Acd" becomes "ab".
    const size_t eof = input.text.find('\x1A');
    if (eof != std::string::npos) input.text.resize(eof);
  }
  return input;
}

std::optional<std::string> ReadCorpusFile(const std::string& path) {
  SInputText input = ReadCorpusText(path);
  if (!input.Ok()) return std::nullopt;
  return std::move(input.text);
}

std::string UnreadableFileMessage(const std::string& shownPath, const SInputText& failure) {
  switch (failure.error) {
    case EInputError::None:
    // A failure that carries no error is reported as a missing file.
    case EInputError::NotFound:
      // "Datoteka %s nije nađena!"
      return Format("Datoteka %s nije na\xF0" "ena!", {shownPath});
    case EInputError::Directory:
      return Format("Datoteka %s je mapa, a ne datoteka!", {shownPath});
    case EInputError::NotRegular:
      // "... nije obična datoteka (nego cijev, uređaj ili priključnica) i ne čita se!"
      return Format("Datoteka %s nije obi\xE8na datoteka (nego cijev, ure\xF0" "aj ili priklju\xE8nica) i ne \xE8ita se!",
                    {shownPath});
    case EInputError::TooLarge:
      // "... je veća od %s bajtova i ne čita se!"
      return Format("Datoteka %s je ve\xE6" "a od %s bajtova i ne \xE8ita se!",
                    {shownPath, std::to_string(failure.limit)});
    case EInputError::OutOfMemory:
      return Format("Za datoteku %s nema dovoljno memorije!", {shownPath});
    case EInputError::Unreadable:
      // An Unreadable failure, and any error not listed above, gets the message with the system's
      // reason.
      break;
  }
  // "Datoteku %s nije moguće pročitati (%s)!"
  return Format("Datoteku %s nije mogu\xE6" "e pro\xE8itati (%s)!", {shownPath, ErrorReason(failure.sysError)});
}

// Only the three-character marker counts, so neither ".I" alone nor ".I12" is a record.
int32_t CountRecords(CLineReader& reader) { return reader.CountLinesStartingWith(".I "); }

int32_t CLineReader::CountLinesStartingWith(std::string_view marker) {
  // Scans the blocks for line ends instead of taking line after line; a
  // line starts after an LF only, so a long line's later pieces start none.
  while (m_partial) NextPiece();
  int32_t count = 0;
  bool lineStart = true;  // m_pos is where a line starts
  for (;;) {
    const char* const base = m_text.data();
    const size_t size = m_text.size();
    size_t pos = m_pos;
    while (pos < size) {
      if (lineStart) {
        // lineStart stays true, so the test runs again after Fill has moved these bytes to the
        // buffer front. A block ending in ".I" is judged once the following " 12" has arrived.
        if (size - pos < marker.size() && !m_eof) break;  // the rest of the marker is in the next block
        // At the end of the file a shorter tail compares unequal, as substr stops at the end.
        if (m_text.substr(pos, marker.size()) == marker) ++count;
        lineStart = false;
      }
      const void* lf = std::memchr(base + pos, '\n', size - pos);
      if (lf == nullptr) {
        // With no LF in the rest of the block, those bytes are line body, and lineStart stays
        // false across the next Fill.
        pos = size;
        break;
      }
      pos = static_cast<size_t>(static_cast<const char*>(lf) - base) + 1;
      lineStart = true;
    }
    m_pos = pos;
    m_scanned = 0;
    if (!Fill()) break;
  }
  // The reader is left at its end, so a later Next gives nothing; this is why OpenCorpusFile opens
  // the file a second time.
  m_pos = m_text.size();
  m_scanned = 0;
  return count;
}

int32_t CountRecords(std::string_view text) {
  int32_t count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // With fewer than three bytes left, the shorter part compares unequal.
    if (text.compare(pos, 3, ".I ") == 0) ++count;
    const size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return count;
}

// The buffer has at least two bytes, so a piece that keeps back a final CR still gives one byte
// and moves on. An unopened file starts at its end.
CLineReader::CLineReader(CInputFile file, size_t bufferSize)
    : m_file(std::move(file)),
      m_buffer(std::make_unique_for_overwrite<char[]>(bufferSize < 2 ? 2 : bufferSize)),
      m_capacity(bufferSize < 2 ? 2 : bufferSize),
      m_eof(!m_file.IsOpen()) {
  // An empty view at the buffer start makes the first Fill keep nothing.
  m_text = std::string_view(m_buffer.get(), 0);
}

std::unique_ptr<CLineReader> CLineReader::OpenFile(const std::string& path, size_t bufferSize,
                                                   SInputText* failure) {
  CInputFile file = CInputFile::Open(path, kMaxCorpusBytes);
  if (!file.IsOpen()) {
    if (failure != nullptr) {
      failure->error = file.Error();
      failure->sysError = file.SysError();
      failure->limit = kMaxCorpusBytes;
    }
    return nullptr;
  }
  auto reader = std::make_unique<CLineReader>(std::move(file), bufferSize);
  // The first block tells an unreadable file before any line is read.
  reader->Fill();
  if (reader->m_failed) {
    if (failure != nullptr) *failure = reader->Failure();
    return nullptr;
  }
  return reader;
}

SInputText CLineReader::Failure() const {
  SInputText failure;
  if (!m_failed) return failure;
  // A failed read with no error recorded by the file is reported as Unreadable.
  failure.error = m_file.Error() == EInputError::None ? EInputError::Unreadable : m_file.Error();
  failure.sysError = m_file.SysError();
  failure.limit = m_file.Limit();
  return failure;
}

bool CLineReader::Fill() {
  if (m_eof) return false;
  char* const buffer = m_buffer.get();
  const size_t kept = m_text.size() - m_pos;
  // The unread bytes move to the buffer front so that the new block continues them.
  if (m_pos > 0 && kept > 0) std::memmove(buffer, buffer + m_pos, kept);
  m_pos = 0;
  const int64_t read = m_file.Read(buffer + kept, m_capacity - kept);
  const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
  size_t length = kept + got;
  if (got == 0) {
    // Reading nothing ends the file, and a negative result also marks the reading as failed.
    m_eof = true;
    m_failed = read < 0;
  } else if (const void* eof = std::memchr(buffer + kept, '\x1A', got)) {
    // A Ctrl-Z in the new bytes cuts the text there and ends the file, so nothing after it is
    // read.
    length = static_cast<size_t>(static_cast<const char*>(eof) - buffer);
    m_eof = true;
  }
  m_text = std::string_view(buffer, length);
  // True only when new bytes came: with 10 bytes kept and 0 read, it is false.
  return length > kept;
}

std::string_view CLineReader::Take() {
  for (;;) {
    const char* const base = m_text.data();
    const size_t from = m_pos + m_scanned;
    // The search starts past the bytes already known to hold no LF, so a line spread over several
    // Fills is not scanned again from its start.
    if (const void* found = std::memchr(base + from, '\n', m_text.size() - from)) {
      const auto lf = static_cast<size_t>(static_cast<const char*>(found) - base);
      std::string_view line(base + m_pos, lf - m_pos);
      m_pos = lf + 1;
      m_scanned = 0;
      m_partial = false;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return line;
    }
    m_scanned = m_text.size() - m_pos;
    if (m_eof) {
      // At the end of the file, a last line without LF is given as it is, CR included.
      const std::string_view line = m_text.substr(m_pos);
      m_pos = m_text.size();
      m_scanned = 0;
      m_partial = false;
      return line;
    }
    // Only a full buffer whose line starts at the front can take no more bytes. In any other case,
    // Fill below makes room by moving the line forward.
    if (m_pos == 0 && m_text.size() == m_capacity) {
      // The buffer holds no line end: give it as a piece, keeping back a CR
      // that may turn out to precede the LF.
      size_t length = m_text.size();
      // With capacity 4 and bytes "abc\r", the piece is "abc", and the CR is read again with the
      // next block.
      if (base[length - 1] == '\r') --length;
      m_pos = length;
      m_scanned = 0;
      m_partial = true;
      return std::string_view(base, length);
    }
    Fill();
  }
}

std::optional<std::string_view> CLineReader::Next() {
  while (m_partial) NextPiece();
  // An in-memory reader has m_eof set, so once its text is used up Fill fails and nothing is
  // returned.
  if (m_pos >= m_text.size() && !Fill()) return std::nullopt;
  return Take();
}

std::string_view CLineReader::NextPiece() {
  if (!m_partial) return {};
  // The file ended inside the long line, so no pieces are left.
  if (m_pos >= m_text.size() && !Fill()) {
    m_partial = false;
    return {};
  }
  return Take();
}

// A line shorter than the marker gives a shorter substring, which compares unequal.
bool StartsWith(std::string_view line, std::string_view marker) { return line.substr(0, marker.size()) == marker; }

std::string_view ReadLineOrEmpty(CLineReader& reader) { return reader.Next().value_or(std::string_view{}); }

void RunRecordLoop(CLineReader& reader, IRecordActions& actions, IProgressSink& progress) {
  std::optional<std::string_view> line = reader.Next();
  bool inRecord = false;  // text before the first header belongs to no document
  std::string header;     // kept while the header action reads on
  while (line) {
    // Text is read only after a header; a ".W" line before the first header is skipped.
    if (inRecord && StartsWith(*line, ".W")) {
      for (;;) {
        line = reader.Next();
        if (!line) {
          actions.OnEndOfText();
          return;
        }
        // Every line up to the next header is text, including further ".W" lines.
        if (StartsWith(*line, ".I ")) {
          actions.OnEndOfText();
          // The header stays in `line`, and the check below handles it without reading a new line.
          break;
        }
        if (!reader.Partial()) {
          actions.OnTextLine(*line);
          continue;
        }
        // The first piece comes from Next, and NextPiece gives the rest until Partial is false;
        // the last piece may be empty.
        actions.OnTextPiece(*line, false);
        for (bool last = false; !last;) {
          const std::string_view piece = reader.NextPiece();
          last = !reader.Partial();
          actions.OnTextPiece(piece, last);
        }
      }
      continue;
    }
    if (StartsWith(*line, ".I ")) {
      // The stop is checked before stepping, so the record whose header arrives with a stop is not
      // started.
      if (progress.StopRequested()) return;
      progress.Step();
      inRecord = true;
      // The header is copied because OnHeader reads on, and a Fill may overwrite the buffer the
      // view points into.
      header.assign(*line);
      actions.OnHeader(header, reader);
    }
    // A header is followed by its next line; anything else outside the
    // format is skipped.
    line = reader.Next();
  }
}

int32_t ParseDocumentNumber(std::string_view header) {
  // A header of three characters or fewer has no number and gives 0.
  std::string_view rest = header.size() > 3 ? header.substr(3) : std::string_view{};
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
    value = value * 10 + (rest[i++] - '0');
    // The value is capped at 2^31 while digits are added, so no number of digits can overflow it.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  // Only the positive side needs clamping: "-99999999999" gives -2147483648, "3000000000" gives
  // 2147483647, and "42abc" gives 42.
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::vector<std::string_view> SplitCategoryLine(std::string_view line) {
  std::vector<std::string_view> names;
  // With no ';', the whole line is the one name, even when it is empty.
  if (line.find(';') == std::string_view::npos) {
    names.push_back(line);
    return names;
  }
  std::string_view rest = line;
  while (!rest.empty()) {
    const size_t semicolon = rest.find(';');
    // "a;b;" gives a and b, "a;b" gives only a, "a;;b" gives a, and ";a" gives no names.
    if (semicolon == 0 || semicolon == std::string_view::npos) break;
    names.push_back(rest.substr(0, semicolon));
    rest.remove_prefix(semicolon + 1);
  }
  return names;
}
