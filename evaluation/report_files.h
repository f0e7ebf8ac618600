#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "evaluation/evaluation.h"
#include "evaluation/predictions.h"

// The machine-readable outputs of an evaluation, as UTF-8 text (names are
// converted from code page 1250). CSV follows RFC 4180: CR LF line ends, a
// field holding ',', '"', CR or LF is quoted and its '"' doubled. Numbers
// are written without the locale; a real number in the shortest form that
// reads back to the same double. docs/reports.md describes every column.

enum class ReportFormat { Csv, Json };

// The format a report file's extension asks for (".csv" or ".json", any
// case), or nothing.
std::optional<ReportFormat> ReportFormatFor(std::string_view path);

// The evaluation as one CSV table: the categories, the micro and macro
// rows, then the confusion matrix's non-empty cells.
std::string EvaluationCsv(const CEvaluation& evaluation);
// The confusion matrix as a grid, for a window's export: a header of the
// decided names (after an empty corner field) and "tie", "undecided", then a
// row per true name with its counts.
std::string ConfusionMatrixCsv(const CConfusionMatrix& matrix);
// The evaluation as a JSON object, with the largest confusions listed. The
// confusion matrix's cells that are not 0 are listed in full; the matrix as
// a grid only up to kJsonMatrixNames categories (null beyond), so that the
// file grows with the documents, not with the square of the categories.
inline constexpr size_t kJsonMatrixNames = 500;
std::string EvaluationJson(const CEvaluation& evaluation, size_t largestConfusions = 10);
// One row per test document: number, true names, decided names.
std::string PredictionsCsv(const SPredictionSet& predictions);

// A CSV field, quoted when it needs to be.
std::string CsvField(std::string_view text);
// A JSON string literal (with its quotes) of UTF-8 text.
std::string JsonString(std::string_view utf8);
// A real number as the reports write it.
std::string RealText(double value);
