// CSV (RFC 4180): fields separated by commas, records by CR LF or LF; a
// quoted field may hold commas, line breaks and doubled quotes. The first
// record names the columns.

#include <algorithm>

#include "corpus_import/import_context.h"

namespace corpus_import {

namespace {

struct CsvRecord {
  int64_t line = 0;  // the line of the file where the record starts, from 1
  std::vector<std::string> fields;
};

// Splits raw bytes into records. Returns false with the offset of a quote
// that never closes. A quote inside an unquoted field is taken as it is.
bool ParseCsv(std::string_view bytes, std::vector<CsvRecord>& records, uint64_t& badOffset) {
  size_t i = 0;
  int64_t line = 1;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < bytes.size()) {
    CsvRecord record;
    record.line = line;
    std::string field;
    for (;;) {
      if (i < bytes.size() && bytes[i] == '"') {
        const size_t open = i++;
        for (;;) {
          if (i >= bytes.size()) {
            badOffset = open;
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
          if (bytes[i] == '\n') ++line;
          field.push_back(bytes[i++]);
        }
      }
      // Unquoted bytes (or what follows a closing quote) up to the field's end.
      while (i < bytes.size() && bytes[i] != ',' && bytes[i] != '\n' && bytes[i] != '\r') field.push_back(bytes[i++]);
      record.fields.push_back(std::move(field));
      field.clear();
      if (i < bytes.size() && bytes[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    if (i < bytes.size() && bytes[i] == '\r') ++i;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
    ++line;
    // A blank line is no record.
    if (record.fields.size() == 1 && record.fields[0].empty()) continue;
    records.push_back(std::move(record));
  }
  return true;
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
  for (size_t i = 0; i < header.fields.size(); ++i) {
    if (Trimmed(header.fields[i]) == name) return i;
  }
  return std::nullopt;
}

}  // namespace

bool ReadCsv(ImportContext& context) {
  const ImportOptions& options = context.options();
  auto& documents = context.documents();
  int64_t& replaced = context.result().replacedCharacters;
  const auto total = static_cast<int64_t>(options.sources.size());
  int32_t number = 0;
  for (size_t s = 0; s < options.sources.size(); ++s) {
    if (!context.Report(ImportProgress::Stage::Reading, static_cast<int64_t>(s), total)) return false;
    const auto& path = options.sources[s];
    const std::string shown = ShowPath(path);
    std::string reason;
    const auto bytes = ReadSourceFile(path, options.maxFileBytes, reason);
    if (!bytes) return context.Fail("Datoteka " + shown + ": " + reason + ".");
    if (bytes->empty()) return context.Fail("Datoteka " + shown + " je prazna.");
    // The whole file must be valid in its encoding before any row is taken.
    std::string decoded;
    uint64_t badOffset = 0;
    int64_t unused = 0;
    if (!DecodeText(*bytes, options.encoding, decoded, unused, badOffset)) {
      context.Skip(shown, SkipReason::InvalidEncoding, badOffset);
      continue;
    }
    std::vector<CsvRecord> records;
    if (!ParseCsv(*bytes, records, badOffset)) {
      context.Skip(shown, SkipReason::UnterminatedQuote, badOffset);
      continue;
    }
    if (records.empty()) return context.Fail("Datoteka " + shown + " nema ni redak zaglavlja.");
    const CsvRecord& header = records.front();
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

    for (size_t r = 1; r < records.size(); ++r) {
      const CsvRecord& record = records[r];
      ++number;
      const std::string where = shown + ", redak " + std::to_string(record.line);
      if (record.fields.size() != header.fields.size()) {
        context.Skip(where, SkipReason::BadRow);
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
          context.Skip(where, SkipReason::BadSplitValue);
          continue;
        }
      }
      int64_t rowReplaced = 0;
      std::string text;
      DecodeText(record.fields[*textColumn], options.encoding, text, rowReplaced, badOffset);
      std::vector<std::string> lines = TextLines(text, rowReplaced);
      if (lines.empty()) {
        context.Skip(where, SkipReason::EmptyText);
        continue;
      }
      std::string labels;
      DecodeText(record.fields[*labelColumn], options.encoding, labels, rowReplaced, badOffset);
      std::vector<std::string> categories;
      bool bad = false;
      std::string_view rest = labels;
      for (;;) {
        const size_t cut = options.labelSeparator.empty() ? std::string_view::npos : rest.find(options.labelSeparator);
        if (auto name = CategoryName(rest.substr(0, cut), bad)) AddCategory(categories, std::move(*name));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + options.labelSeparator.size());
      }
      if (bad || categories.empty()) {
        context.Skip(where, bad ? SkipReason::BadCategoryName : SkipReason::NoCategory);
        continue;
      }
      replaced += rowReplaced;
      ImportedDocument document;
      document.number = number;
      document.categories = std::move(categories);
      document.lines = std::move(lines);
      document.split = split;
      documents.push_back(std::move(document));
    }
  }
  return context.Report(ImportProgress::Stage::Reading, total, total);
}

}  // namespace corpus_import
