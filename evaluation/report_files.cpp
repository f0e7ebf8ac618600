/*
 * Turns a CEvaluation, its confusion matrix and a prediction set into CSV or JSON text. Every name
 * passes through Name() to UTF-8 before CsvField or JsonString escapes it, and every number goes
 * through Int or RealText. CSV rows are built as field vectors and joined by AppendCsvRow. JSON is
 * put together by hand with fixed indentation, with JsonArray for the lists.
 */
#include "evaluation/report_files.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "settings/codepage.h"

namespace {

constexpr const char* kCrLf = "\r\n";

// ASCII letters only; other bytes, including UTF-8 sequences, are copied unchanged, which is all
// the extension test needs.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

std::string Name(std::string_view cp1250Name) { return cp1250::ToUtf8(cp1250Name); }

// Several names share one field, separated by ';'. If a name holds a ',', CsvField later quotes
// the whole joined field.
std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += ';';
    joined += Name(names[i]);
  }
  return joined;
}

std::string Int(int64_t value) { return std::to_string(value); }

// Every field is escaped on its own, and each row ends with CR LF, including the last.
void AppendCsvRow(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(fields[i]);
  }
  out += kCrLf;
}

// Eleven fields, matching EvaluationCsv's header: the "decided" and "count" columns stay empty on
// score rows.
void AppendScoresRow(std::string& out, const char* kind, const SCategoryScores& row) {
  AppendCsvRow(out, {kind, Name(row.name), "", Int(row.support), Int(row.truePositives), Int(row.falsePositives),
                     Int(row.falseNegatives), RealText(row.precision), RealText(row.recall), RealText(row.f1), ""});
}

// The micro and macro objects leave the name out, since they stand for no single category.
std::string JsonScores(const SCategoryScores& row, bool withName) {
  std::string out = "{";
  if (withName) out += "\"name\": " + JsonString(Name(row.name)) + ", ";
  out += "\"support\": " + Int(row.support) + ", \"tp\": " + Int(row.truePositives) +
         ", \"fp\": " + Int(row.falsePositives) + ", \"fn\": " + Int(row.falseNegatives) +
         ", \"precision\": " + RealText(row.precision) + ", \"recall\": " + RealText(row.recall) +
         ", \"f1\": " + RealText(row.f1) + "}";
  return out;
}

// The text callable turns each item into its JSON form; an empty vector gives "[]".
template <typename Item, typename Text>
std::string JsonArray(const std::vector<Item>& items, Text&& text) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += text(items[i]);
  }
  return out + "]";
}

}  // namespace

std::optional<ReportFormat> ReportFormatFor(std::string_view path) {
  const std::string lower = Lower(path);
  const auto endsWith = [&](std::string_view suffix) {
    // The path must be longer than the suffix, so a bare ".csv" has no format. "OUT.CSV" is
    // lowered to "out.csv" and gives Csv.
    return lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (endsWith(".csv")) return ReportFormat::Csv;
  if (endsWith(".json")) return ReportFormat::Json;
  return std::nullopt;
}

std::string CsvField(std::string_view text) {
  // Text without a ',', '"', CR or LF is written bare. Otherwise it is quoted, and each '"' is
  // doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const auto byte = static_cast<unsigned char>(ch);
    // The switch is on the char but the range test on the unsigned byte, so bytes 0x80 and above
    // (UTF-8 sequences) are copied unchanged.
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (byte < 0x20) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::string RealText(double value) {
  if (!std::isfinite(value)) return "0";  // the figures are guarded; this never happens
  char buffer[32];
  // std::to_chars with no format gives the shortest text that reads back to the same double,
  // without the locale; 32 bytes hold any double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string EvaluationCsv(const CEvaluation& evaluation) {
  std::string out;
  // Eleven columns shared by every row kind; each row fills only the ones that apply and leaves
  // the others empty.
  AppendCsvRow(out, {"row", "category", "decided", "support", "tp", "fp", "fn", "precision", "recall", "f1", "count"});
  for (const auto& row : evaluation.Categories()) AppendScoresRow(out, "category", row);
  AppendScoresRow(out, "micro", evaluation.Micro());
  AppendScoresRow(out, "macro", evaluation.Macro());
  const CConfusionMatrix& matrix = evaluation.Confusion();
  const auto& names = matrix.Names();
  // The confusion rows follow the order of the matrix's names, with each true name's cells, then
  // its tie and undecided counts. Those two rows appear only when their count is above zero.
  for (size_t t = 0; t < names.size(); ++t) {
    for (const auto& [d, count] : matrix.RowCells(t)) {
      AppendCsvRow(out, {"confusion", Name(names[t]), Name(names[d]), "", "", "", "", "", "", "", Int(count)});
    }
    if (matrix.Ties(t) > 0) AppendCsvRow(out, {"tie", Name(names[t]), "", "", "", "", "", "", "", "", Int(matrix.Ties(t))});
    if (matrix.Undecided(t) > 0) {
      AppendCsvRow(out, {"undecided", Name(names[t]), "", "", "", "", "", "", "", "", Int(matrix.Undecided(t))});
    }
  }
  return out;
}

std::string ConfusionMatrixCsv(const CConfusionMatrix& matrix) {
  const auto& names = matrix.Names();
  // The empty first field is the corner above the column of true names.
  std::vector<std::string> fields = {""};
  for (const auto& name : names) fields.push_back(Name(name));
  fields.push_back("tie");
  fields.push_back("undecided");
  std::string out;
  AppendCsvRow(out, fields);
  for (size_t t = 0; t < names.size(); ++t) {
    fields = {Name(names[t])};
    // Field 0 holds the true name, so decided index d goes to field d + 1. Cells RowCells does not
    // list stay "0".
    fields.resize(names.size() + 1, "0");
    for (const auto& [d, count] : matrix.RowCells(t)) fields[d + 1] = Int(count);
    // Unlike EvaluationCsv, the tie and undecided columns are written even when they are 0, so
    // every row has the header's width.
    fields.push_back(Int(matrix.Ties(t)));
    fields.push_back(Int(matrix.Undecided(t)));
    AppendCsvRow(out, fields);
  }
  return out;
}

std::string EvaluationJson(const CEvaluation& evaluation, size_t largestConfusions) {
  const CConfusionMatrix& matrix = evaluation.Confusion();
  const auto& names = matrix.Names();
  // The indices 0..n-1 of the names, used as the item list for JsonArray over the grid columns and
  // the per-name tie and undecided lists.
  std::vector<size_t> rows(names.size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;

  std::string out = "{\n";
  out += "  \"algorithm\": " + JsonString(Name(evaluation.Algorithm())) + ",\n";
  out += "  \"dataset\": " + JsonString(Name(evaluation.Dataset())) + ",\n";
  out += "  \"documents\": " + Int(evaluation.Documents()) + ",\n";
  out += "  \"undecided\": " + Int(evaluation.Undecided()) + ",\n";
  out += "  \"several_decided\": " + Int(evaluation.MultiplyDecided()) + ",\n";
  out += "  \"categories\": [";
  for (size_t i = 0; i < evaluation.Categories().size(); ++i) {
    out += i > 0 ? ",\n    " : "\n    ";
    out += JsonScores(evaluation.Categories()[i], true);
  }
  out += "\n  ],\n";
  out += "  \"micro\": " + JsonScores(evaluation.Micro(), false) + ",\n";
  out += "  \"macro\": " + JsonScores(evaluation.Macro(), false) + ",\n";
  out += "  \"confusion\": {\n";
  out += "    \"documents\": " + Int(matrix.Documents()) + ",\n";
  out += "    \"names\": " + JsonArray(names, [](const std::string& n) { return JsonString(Name(n)); }) + ",\n";
  // Every cell that is not 0, as [true, decided, count]: as long as the
  // documents, whatever the number of categories.
  out += "    \"cells\": [";
  bool firstCell = true;
  // A separator comes before each cell except the first, which firstCell tracks.
  matrix.ForEachCell([&](size_t t, size_t d, int32_t count) {
    out += firstCell ? "\n      [" : ",\n      [";
    out += std::to_string(t) + ", " + std::to_string(d) + ", " + Int(count) + "]";
    firstCell = false;
  });
  // With no cell the array closes on the same line as "[]"; otherwise it closes on its own
  // indented line.
  out += firstCell ? "],\n" : "\n    ],\n";
  // The full grid only while it stays small; "cells" holds the same counts.
  if (names.size() > kJsonMatrixNames) {
    out += "    \"matrix\": null,\n";
  } else {
    out += "    \"matrix\": [";
    for (size_t t = 0; t < names.size(); ++t) {
      out += t > 0 ? ",\n      " : "\n      ";
      // A row of the matrix as written, from the cells that occur.
      std::vector<int32_t> row(names.size(), 0);
      for (const auto& [d, count] : matrix.RowCells(t)) row[d] = count;
      out += JsonArray(rows, [&](size_t d) { return Int(row[d]); });
    }
    // With no names the grid is written as "[]".
    out += names.empty() ? "],\n" : "\n    ],\n";
  }
  out += "    \"tie\": " + JsonArray(rows, [&](size_t t) { return Int(matrix.Ties(t)); }) + ",\n";
  out += "    \"undecided\": " + JsonArray(rows, [&](size_t t) { return Int(matrix.Undecided(t)); }) + "\n";
  out += "  },\n";
  // The list is taken from LargestConfusions(largestConfusions); each entry carries names rather
  // than indices, converted to UTF-8 like the others.
  out += "  \"largest_confusions\": " +
         JsonArray(matrix.LargestConfusions(largestConfusions),
                   [](const SConfusion& c) {
                     return "{\"true\": " + JsonString(Name(c.trueName)) + ", \"decided\": " +
                            JsonString(Name(c.decidedName)) + ", \"count\": " + Int(c.count) + "}";
                   }) +
         "\n}\n";
  return out;
}

std::string PredictionsCsv(const SPredictionSet& predictions) {
  std::string out;
  // Three columns, one row per document in set order; an undecided document has an empty "decided"
  // field.
  AppendCsvRow(out, {"number", "true", "decided"});
  for (const auto& document : predictions.documents) {
    AppendCsvRow(out, {Int(document.number), JoinedNames(document.trueNames), JoinedNames(document.decided)});
  }
  return out;
}
