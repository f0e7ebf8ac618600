// CSV (RFC 4180): fields separated by commas, records by CR LF or LF; a
// quoted field may hold commas, line breaks and doubled quotes. The first
// record names the columns.

#include <algorithm>

#include "corpus_import/import_context.h"
#include "settings/codepage.h"

namespace corpus_import {

namespace {

struct CsvRecord {
  int64_t line = 0;  // the line of the file where the record starts, from 1
  std::vector<std::string> fields;
  size_t count = 0;  // fields in use (the others are kept for their memory)
};

// Reads the records of a file one at a time. A quote inside an unquoted
// field is taken as it is.
class CCsvReader {
 public:
  explicit CCsvReader(std::string_view bytes) : m_bytes(bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") m_at = 3;
  }

  // How far into the bytes the reader is.
  size_t Offset() const { return m_at; }

  // The next record into `record`; false at the end, or with `openQuote`
  // set (the offset of a quote that never closes).
  bool Next(CsvRecord& record, std::optional<uint64_t>& openQuote) {
    const std::string_view bytes = m_bytes;
    size_t& i = m_at;
    while (i < bytes.size()) {
      record.line = m_line;
      record.count = 0;
      for (;;) {
        std::string& field = NextField(record);
        if (i < bytes.size() && bytes[i] == '"') {
          const size_t open = i++;
          for (;;) {
            if (i >= bytes.size()) {
              openQuote = open;
              return false;
            }
            if (bytes[i] == '"') {
              if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                field.push_back('"');
                i += 2;
                continue;
              }
              ++i;
              break;
            }
            // The longest run up to the next quote in one piece.
            size_t end = bytes.find('"', i);
            if (end == std::string_view::npos) end = bytes.size();
            for (size_t k = i; k < end; ++k) m_line += bytes[k] == '\n' ? 1 : 0;
            field.append(bytes.substr(i, end - i));
            i = end;
          }
        }
        // Unquoted bytes (or what follows a closing quote) up to the field's end.
        const size_t start = i;
        while (i < bytes.size() && bytes[i] != ',' && bytes[i] != '\n' && bytes[i] != '\r') ++i;
        field.append(bytes.substr(start, i - start));
        if (i < bytes.size() && bytes[i] == ',') {
          ++i;
          continue;
        }
        break;
      }
      if (i < bytes.size() && bytes[i] == '\r') ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
      ++m_line;
      // A blank line is no record.
      if (record.count == 1 && record.fields[0].empty()) continue;
      return true;
    }
    return false;
  }

 private:
  static std::string& NextField(CsvRecord& record) {
    if (record.count == record.fields.size()) record.fields.emplace_back();
    std::string& field = record.fields[record.count++];
    field.clear();
    return field;
  }

  std::string_view m_bytes;
  size_t m_at = 0;
  int64_t m_line = 1;
};

// Source text as UTF-8, for messages.
std::string SourceText(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) return std::string(bytes);
  if (encoding == TextEncoding::Cp1250) return cp1250::ToUtf8(bytes);
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return out;
}

std::string Trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

// The position of the column named `name`, or nothing.
std::optional<size_t> Column(const CsvRecord& header, const std::string& name) {
  for (size_t i = 0; i < header.count; ++i) {
    if (Trimmed(header.fields[i]) == name) return i;
  }
  return std::nullopt;
}

}  // namespace

bool ReadCsv(ImportContext& context) {
  const ImportOptions& options = context.options();
  auto& documents = context.documents();
  int64_t& replaced = context.result().replacedCharacters;
  int32_t number = 0;
  for (size_t s = 0; s < options.sources.size(); ++s) {
    const auto& path = options.sources[s];
    const std::string shown = ShowPath(path);
    if (!context.ReportReading(s, options.sources.size(), 0.0, shown)) return false;
    std::string reason;
    const auto bytes = ReadSourceFile(path, options.maxFileBytes, reason);
    if (!bytes) return context.Fail("Datoteka " + shown + ": " + reason + ".");
    if (bytes->empty()) return context.Fail("Datoteka " + shown + " je prazna.");
    // The whole file must be valid in its encoding, and its quotes closed,
    // before any row is taken.
    uint64_t badOffset = 0;
    if (!CheckText(*bytes, options.encoding, badOffset)) {
      context.Skip(shown, SkipReason::InvalidEncoding, badOffset);
      continue;
    }
    std::optional<uint64_t> openQuote;
    {
      CCsvReader scan(*bytes);
      CsvRecord scratch;
      while (scan.Next(scratch, openQuote)) {
      }
    }
    if (openQuote) {
      context.Skip(shown, SkipReason::UnterminatedQuote, *openQuote);
      continue;
    }
    CCsvReader reader(*bytes);
    CsvRecord header;
    if (!reader.Next(header, openQuote)) return context.Fail("Datoteka " + shown + " nema ni redak zaglavlja.");
    const auto textColumn = Column(header, options.textColumn);
    const auto labelColumn = Column(header, options.labelColumn);
    std::optional<size_t> splitColumn;
    if (!options.splitColumn.empty()) splitColumn = Column(header, options.splitColumn);
    for (const auto& [column, name] : {std::pair{textColumn.has_value(), &options.textColumn},
                                       std::pair{labelColumn.has_value(), &options.labelColumn},
                                       std::pair{splitColumn.has_value() || options.splitColumn.empty(),
                                                 &options.splitColumn}}) {
      if (!column) return context.Fail("Datoteka " + shown + " nema stupac \"" + *name + "\".");
    }

    CsvRecord record;
    std::string text;
    int64_t rows = 0;
    while (reader.Next(record, openQuote)) {
      ++number;
      if (++rows % 512 == 0 &&
          !context.ReportReading(s, options.sources.size(), static_cast<double>(reader.Offset()) / static_cast<double>(bytes->size()), shown))
        return false;
      const auto where = [&] { return shown + ", redak " + std::to_string(record.line); };
      if (record.count != header.count) {
        context.Skip(where(), SkipReason::BadRow);
        continue;
      }
      Split split = Split::Unassigned;
      if (splitColumn) {
        const std::string value = Lowered(Trimmed(record.fields[*splitColumn]));
        if (value == "train" || value == "training") {
          split = Split::Training;
        } else if (value == "test") {
          split = Split::Test;
        } else {
          context.Skip(where(), SkipReason::BadSplitValue);
          continue;
        }
      }
      int64_t rowReplaced = 0;
      DecodeText(record.fields[*textColumn], options.encoding, text, rowReplaced, badOffset);
      std::string lines = DocumentText(text, rowReplaced);
      if (lines.empty()) {
        context.Skip(where(), SkipReason::EmptyText);
        continue;
      }
      std::vector<std::string> categories;
      bool bad = false;
      bool clash = false;
      std::string_view rest = record.fields[*labelColumn];
      for (;;) {
        const size_t cut = options.labelSeparator.empty() ? std::string_view::npos : rest.find(options.labelSeparator);
        // The name as the source has it (trimmed), then as it is written.
        if (auto source = CategoryName(rest.substr(0, cut), bad)) {
          std::string written;
          int64_t escaped = 0;
          DecodeText(*source, options.encoding, written, escaped, badOffset, true);
          if (!context.NoteCategoryName(written, SourceText(*source, options.encoding), escaped > 0)) clash = true;
          AddCategory(categories, std::move(written));
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + options.labelSeparator.size());
      }
      if (clash) return false;
      if (bad || categories.empty()) {
        context.Skip(where(), bad ? SkipReason::BadCategoryName : SkipReason::NoCategory);
        continue;
      }
      replaced += rowReplaced;
      ImportedDocument document;
      document.number = number;
      document.categories = context.CategoryLine(categories);
      document.text = std::move(lines);
      document.split = split;
      documents.push_back(std::move(document));
    }
  }
  return context.ReportReading(options.sources.size(), options.sources.size());
}

}  // namespace corpus_import
