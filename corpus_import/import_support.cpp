/*
 * Holds the helpers that every format reader shares, and the writer of the two record files. A
 * reader gets bytes from ReadSourceFile and turns them into code page 1250 with DecodeText, or
 * only checks them with CheckText. It cleans the result into lines with DocumentText, and builds
 * categories with CategoryName, NoteCategoryName, AddCategory and CategoryLine, which interns each
 * list of names in the context. Progress, skips and failures all land in the shared ImportResult
 * through ImportContext. WriteFilePair then fills a temporary file per side through WriteTemporary
 * and WriteRecords, reporting progress in documents, and commits both with CommitTogether.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>

#include "corpus_import/import_context.h"
#include "fileio/atomic_output.h"
#include "fileio/atomic_set.h"
#include "fileio/file_errors.h"
#include "fileio/safe_input.h"
#include "settings/codepage.h"

namespace corpus_import {

namespace {

// Space, tab, and LF through CR, so VT and FF also count as white space.
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D); }

// The five bytes code page 1250 leaves unassigned.
bool UnassignedInCp1250(unsigned char byte) {
  // DecodeText and CheckText reject any of these bytes in Cp1250 input and report its offset.
  return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
}

// Appends one code point as code page 1250, counting what it cannot hold:
// written as '?', or with `escape` as \uXXXX (\UXXXXXXXX past U+FFFF).
void AppendCp1250(std::string& out, char32_t code, int64_t& replaced, bool escape = false) {
  // Code page 1250 agrees with ASCII below 0x80, so these code points pass through as they are.
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
    return;
  }
  // The C1 controls stand for the code page's unassigned bytes; they are no text.
  const unsigned char byte = code < 0xA0 ? static_cast<unsigned char>('?') : cp1250::FromUnicode(code);
  if (byte != '?') {
    out.push_back(static_cast<char>(byte));
    return;
  }
  // Escaped characters are counted too, which is how callers learn, through escaped > 0, that a
  // name holds escapes.
  ++replaced;
  if (!escape) {
    out.push_back('?');
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, code > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(code));
  out += text;
}

// Decodes strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
// Without `out`, only checks.
bool DecodeUtf8(std::string_view bytes, std::string* out, int64_t& replaced, uint64_t& badOffset, bool escape) {
  size_t i = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      // A run of ASCII in one piece.
      size_t end = i + 1;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
      if (out != nullptr) out->append(bytes.substr(i, end - i));
      i = end;
      continue;
    }
    size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, bytes past 0xF4 could only give
    // values past U+10FFFF, and a continuation byte (0x80 to 0xBF) cannot lead, so all of them
    // fail at once.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1Fu, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0Fu, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07u, lowest = 0x10000;
    } else {
      badOffset = i;
      return false;
    }
    // A sequence cut off by the end of the input fails with the offset of its lead byte.
    if (i + length > bytes.size()) {
      badOffset = i;
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0u) != 0x80u) {
        badOffset = i;
        return false;
      }
      // Six bits per continuation byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      code = (code << 6) | (next & 0x3Fu);
    }
    // Catches overlong forms the lead ranges let through (E0 80 80 gives 0, below 0x800),
    // surrogates (ED A0 80 gives 0xD800) and F4 90 80 80, which gives 0x110000.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      badOffset = i;
      return false;
    }
    // In check-only mode nothing is appended and `replaced` stays as it was.
    if (out != nullptr) AppendCp1250(*out, code, replaced, escape);
    i += length;
  }
  return true;
}

}  // namespace

bool ImportContext::ReportReading(size_t index, size_t files, double part, std::string_view file) {
  // Each source file gets 1000 units, and `within` is capped at 999, so a file never reaches the
  // next file's start. File 2 of 5 at part 0.5 gives within 499 (0.5 × 999 truncated), done 2499,
  // total 5000. The closing call ReportReading(n, n) gives done equal to total.
  constexpr int64_t kPerFile = 1000;
  const auto within = static_cast<int64_t>(std::clamp(part, 0.0, 1.0) * (kPerFile - 1));
  return Report(ImportProgress::Stage::Reading, static_cast<int64_t>(index) * kPerFile + within,
                static_cast<int64_t>(files) * kPerFile, file);
}

bool ImportContext::Report(ImportProgress::Stage stage, int64_t done, int64_t total, std::string_view file) {
  // With no callback, the import always goes on; a callback that returns false marks the result
  // cancelled.
  if (!m_progress || m_progress(ImportProgress{stage, done, total, file})) return true;
  m_result.cancelled = true;
  m_result.failure = ImportFailure::Cancelled;
  return false;
}

bool ImportContext::NoteCategoryName(const std::string& written, std::string_view source, bool escaped) {
  const auto at = m_categorySources.find(written);
  if (at == m_categorySources.end()) {
    m_categorySources.emplace(written, std::string(source));
    if (escaped) ++m_result.escapedCategoryNames;
    return true;
  }
  if (at->second == source) return true;
  Fail("Imena kategorija \"" + at->second + "\" i \"" + std::string(source) + "\" zapisala bi se istim imenom \"" +
       cp1250::ToUtf8(written) + "\"; preimenujte jedno od njih.");
  return false;
}

// Only records the skip, and the import goes on; Describe turns each entry into text.
void ImportContext::Skip(std::string source, SkipReason reason, uint64_t offset, std::string detail) {
  m_result.skipped.push_back({std::move(source), reason, offset, std::move(detail)});
}

bool ImportContext::Fail(std::string error) {
  m_result.error = std::move(error);
  m_result.failure = ImportFailure::Source;
  return false;
}

std::string ShowPath(const std::filesystem::path& path) { return path.string(); }

std::string SystemReason(int error) { return cp1250::ToUtf8(ErrorReason(error)); }

std::optional<std::string> ReadSourceFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& reason) {
  // Only EInputError::None yields bytes; each other error listed here yields nothing and a
  // Croatian reason that callers put into a message or a skip detail.
  SInputText input = ReadInputFile(path.string(), maxBytes);
  switch (input.error) {
    case EInputError::None:
      return std::move(input.text);
    case EInputError::NotFound:
      reason = "ne postoji";
      break;
    case EInputError::Directory:
      reason = "mapa je, a ne datoteka";
      break;
    case EInputError::NotRegular:
      reason = "nije obi\xC4\x8Dna datoteka";
      break;
    case EInputError::TooLarge:
      reason = "ve\xC4\x87" "a je od " + std::to_string(input.limit) + " bajtova";
      break;
    case EInputError::OutOfMemory:
      reason = "nema dovoljno memorije";
      break;
    case EInputError::Unreadable:
      reason = "ne mo\xC5\xBE" "e se pro\xC4\x8Ditati (" + SystemReason(input.sysError) + ")";
      break;
  }
  return std::nullopt;
}

bool DecodeText(std::string_view bytes, TextEncoding encoding, std::string& out, int64_t& replaced,
                uint64_t& badOffset, bool escape) {
  // `out` is cleared first so a caller can reuse one buffer across many calls, as the CSV reader
  // does for each row.
  out.clear();
  out.reserve(bytes.size());
  switch (encoding) {
    case TextEncoding::Utf8:
      return DecodeUtf8(bytes, &out, replaced, badOffset, escape);
    case TextEncoding::Latin1:
      // Each Latin-1 byte is the code point of the same value, so 0x80 to 0x9F land in the C1
      // range and are replaced or escaped by AppendCp1250, while a byte such as 0xE9 goes through
      // FromUnicode.
      for (const char c : bytes) AppendCp1250(out, static_cast<unsigned char>(c), replaced, escape);
      return true;
    case TextEncoding::Cp1250:
      // Cp1250 input is already the target code page, so bytes are copied as they are and never
      // counted as replaced; on failure `out` holds the bytes before the bad one.
      for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (UnassignedInCp1250(byte)) {
          badOffset = i;
          return false;
        }
        out.push_back(static_cast<char>(byte));
      }
      return true;
  }
  // Reached only for an encoding value outside the three cases.
  return false;
}

bool CheckText(std::string_view bytes, TextEncoding encoding, uint64_t& badOffset) {
  // Accepts exactly what DecodeText accepts for each encoding, but builds no output; Latin-1
  // accepts every byte.
  int64_t unused = 0;
  switch (encoding) {
    case TextEncoding::Utf8:
      return DecodeUtf8(bytes, nullptr, unused, badOffset, false);
    case TextEncoding::Latin1:
      return true;
    case TextEncoding::Cp1250:
      for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (UnassignedInCp1250(byte)) {
          badOffset = i;
          return false;
        }
      }
      return true;
  }
  return false;
}

bool IsBlank(std::string_view line) {
  for (const char c : line) {
    if (!IsSpace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A list of blank lines only ends up empty; lines between the first and last non-blank line are
// kept even when blank.
void TrimBlankLines(std::vector<std::string>& lines) {
  size_t end = lines.size();
  while (end > 0 && IsBlank(lines[end - 1])) --end;
  lines.resize(end);
  size_t begin = 0;
  while (begin < lines.size() && IsBlank(lines[begin])) ++begin;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(begin));
}

// CR LF is one break, and a lone CR or LF is one break each, so "a\r\n\r\nb" gives "a", "", "b". A
// control code turns into '?', so its line is no longer blank.
std::vector<std::string> TextLines(std::string_view text, int64_t& replaced) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      // A control code (a Ctrl-Z would even end the file for the reader).
      line.push_back('?');
      ++replaced;
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  // The text after the last break is always pushed, so a trailing newline leaves an empty last
  // line, which TrimBlankLines then drops.
  lines.push_back(std::move(line));
  TrimBlankLines(lines);
  return lines;
}

// `bad` is only ever set and never cleared, so a caller that starts it at false learns whether any
// of several names was bad. The trim uses IsSpace, so only a line break inside the name, not at
// its ends, makes it bad; the name is returned even when bad.
std::optional<std::string> CategoryName(std::string_view text, bool& bad) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (begin == end) return std::nullopt;
  std::string name(text.substr(begin, end - begin));
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ';' || (byte < 0x20 && c != '\t') || byte == 0x7F) bad = true;
  }
  return name;
}

// The list keeps first-seen order, which becomes the order in the written category line.
void AddCategory(std::vector<std::string>& categories, std::string name) {
  for (const auto& known : categories) {
    if (known == name) return;
  }
  categories.push_back(std::move(name));
}

// Interns lists of names: the same names in the same order always get the same id, while {"a",
// "b"} and {"b", "a"} get two ids. Ids are indexes into m_lines, given out from 0 upward.
uint32_t ImportContext::CategoryLine(const std::vector<std::string>& names) {
  const auto [at, added] = m_lineIds.emplace(names, static_cast<uint32_t>(m_lines.size()));
  if (added) m_lines.push_back(names);
  return at->second;
}

// Yields the same text as JoinLines(TextLines(text)). Blank lines before the first kept line are
// cut off by resizing to lineStart, and blank lines after the last one by the final resize to
// contentEnd. For example "\r\n  \r\nA\r\n\r\nB\r\n \r\n" gives "A\n\nB".
std::string DocumentText(std::string_view text, int64_t& replaced) {
  std::string out;
  out.reserve(text.size());
  size_t contentEnd = 0;  // the end of the last line that is not blank
  bool started = false;   // a line that is not blank was kept
  size_t i = 0;
  for (;;) {
    const size_t lineStart = out.size();
    if (started) out.push_back('\n');
    bool blank = true;
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') {
      const auto c = static_cast<unsigned char>(text[i++]);
      if ((c < 0x20 && c != '\t') || c == 0x7F) {
        // A control code (a Ctrl-Z would even end the file for the reader).
        out.push_back('?');
        ++replaced;
        blank = false;
      } else {
        out.push_back(static_cast<char>(c));
        if (c != ' ' && c != '\t') blank = false;
      }
    }
    if (!blank) {
      started = true;
      contentEnd = out.size();
    } else if (!started) {
      out.resize(lineStart);
    }
    if (i >= text.size()) break;
    // CR LF is one break; a lone CR or LF is one break each, as in TextLines.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    ++i;
  }
  out.resize(contentEnd);
  return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  size_t size = 0;
  // One extra byte per line covers every '\n' separator.
  for (const auto& line : lines) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text.push_back('\n');
    text += lines[i];
  }
  return text;
}

std::string CategoryLineText(const std::vector<std::string>& names) {
  // A single name is written without ';'; an empty list gives an empty line.
  if (names.size() == 1) return names.front();
  std::string line;
  for (const auto& name : names) {
    line += name;
    line += ';';
  }
  return line;
}

bool WriteRecords(const ImportContext& context, const std::vector<const ImportedDocument*>& documents,
                  const FlushBytes& flush) {
  // 256 KiB; the 4096 spare bytes leave room for the line that pushes the buffer past the
  // threshold.
  constexpr size_t kBuffer = size_t{256} << 10;  // also how often progress is told
  std::string out;
  out.reserve(kBuffer + 4096);
  std::vector<std::string> lineTexts;
  size_t done = 0;
  for (const auto* document : documents) {
    ++done;
    // Each record is ".I <number>", ".C", the category line, ".W", and then the text lines, each
    // ended by CR LF.
    out += ".I ";
    out += std::to_string(document->number);
    out += "\r\n.C\r\n";
    out += CategoryLineText(context.CategoryNames(document->categories));
    out += "\r\n.W\r\n";
    std::string_view text = document->text;
    while (!text.empty()) {
      const size_t lf = text.find('\n');
      const std::string_view line = text.substr(0, lf);
      // A text line beginning with ".I " would start a new record.
      if (line.substr(0, 3) == ".I ") out += ' ';
      out += line;
      out += "\r\n";
      if (lf == std::string_view::npos) break;
      text.remove_prefix(lf + 1);
      if (text.empty()) out += "\r\n";  // a last line that is empty
      if (out.size() >= kBuffer) {
        // A flush in the middle of a document reports done - 1, because the current document is
        // not yet complete.
        if (!flush(out, done - 1)) return false;
        out.clear();
      }
    }
    if (out.size() >= kBuffer) {
      if (!flush(out, done)) return false;
      out.clear();
    }
  }
  // An empty list of documents flushes nothing and succeeds.
  return out.empty() || flush(out, done);
}

namespace {

// Writes the records of `documents` to a temporary file beside `target`;
// `before` documents were written before them, of `total`.
bool WriteTemporary(ImportContext& context, const std::filesystem::path& target,
                    const std::vector<const ImportedDocument*>& documents, int64_t before, int64_t total,
                    CAtomicFile& file, std::string& error) {
  // CAtomicFile opens in its constructor, so a failed open shows up here with the system error.
  if (!file.IsOpen()) {
    error = "Datoteka " + ShowPath(target) + " ne mo\xC5\xBE" "e se zapisati (" + SystemReason(file.Error()) + ").";
    return false;
  }
  const std::string shown = ShowPath(target);
  // Reported before any record, so progress first shows where this file starts in the total.
  if (!context.Report(ImportProgress::Stage::Writing, before, total, shown)) return false;
  const auto flush = [&](std::string_view bytes, size_t done) {
    return file.Write(bytes) &&
           context.Report(ImportProgress::Stage::Writing, before + static_cast<int64_t>(done), total, shown);
  };
  if (!WriteRecords(context, documents, flush) || !file.Close()) {
    error = "Datoteka " + ShowPath(target) + " nije cijela zapisana (" + SystemReason(file.Error()) + ").";
    return false;
  }
  return true;
}

}  // namespace

bool WriteFilePair(ImportContext& context, const std::filesystem::path& training,
                   const std::vector<const ImportedDocument*>& trainingDocuments, const std::filesystem::path& test,
                   const std::vector<const ImportedDocument*>& testDocuments, std::string& error) {
  // Both files are complete before either is renamed into place, and the
  // two renames are one commit: both new files or both old ones.
  CAtomicFile trainingFile(training.string());
  CAtomicFile testFile(test.string());
  // Progress counts documents across both files; the test file starts at trainingCount and ends at
  // total.
  const auto total = static_cast<int64_t>(trainingDocuments.size() + testDocuments.size());
  const auto trainingCount = static_cast<int64_t>(trainingDocuments.size());
  // The test file is written only after the training file succeeded; any failure returns before
  // anything is committed.
  if (!WriteTemporary(context, training, trainingDocuments, 0, total, trainingFile, error) ||
      !WriteTemporary(context, test, testDocuments, trainingCount, total, testFile, error)) {
    return false;
  }
  size_t failed = 0;
  // `failed` tells which file the commit failed on: 0 means the training file, anything else the
  // test file.
  if (!CommitTogether({&trainingFile, &testFile}, failed)) {
    const CAtomicFile& file = failed == 0 ? trainingFile : testFile;
    error = "Datoteka " + ShowPath(failed == 0 ? training : test) + " ne mo\xC5\xBE" "e se zapisati (" +
            SystemReason(file.Error()) + ").";
    return false;
  }
  return true;
}

// One Croatian line per skipped entry; only the encoding and open-quote reasons show a byte
// offset, and Unreadable shows the reason that ReadSourceFile gave.
std::string Describe(const SkippedDocument& skipped) {
  std::string text = skipped.source + ": ";
  switch (skipped.reason) {
    case SkipReason::InvalidEncoding:
      text += "neispravan bajt za zadano kodiranje na poziciji " + std::to_string(skipped.byteOffset);
      break;
    case SkipReason::EmptyText:
      text += "prazan tekst";
      break;
    case SkipReason::NoCategory:
      text += "bez kategorije";
      break;
    case SkipReason::BadCategoryName:
      text += "ime kategorije je prazno ili sadr\xC5\xBEi ';', kontrolni znak ili novi redak";
      break;
    case SkipReason::Unreadable:
      text += skipped.detail;
      break;
    case SkipReason::BadRow:
      text += "pogre\xC5\xA1" "an broj polja u retku";
      break;
    case SkipReason::UnterminatedQuote:
      text += "navodnik otvoren na poziciji " + std::to_string(skipped.byteOffset) + " nije zatvoren";
      break;
    case SkipReason::BadSplitValue:
      text += "stupac podjele nije train ni test";
      break;
    case SkipReason::NotInCategory:
      text += "datoteka nije u mapi kategorije";
      break;
    case SkipReason::LeftOut:
      text += "izostavljen na zahtjev";
      break;
    case SkipReason::BadNumber:
      text += "broj dokumenta nije cijeli broj od 0 do 2147483647";
      break;
  }
  return text;
}

}  // namespace corpus_import
