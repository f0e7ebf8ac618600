/*
 * Writes an evaluation report and a predictions CSV. The report is JSON or CSV depending on the
 * report path. Each output goes either to standard output, when its path names it, or atomically
 * to a file. File write failures go to the message sink and make WriteEvaluationFiles return
 * false, while standard output failures are left to the end-of-run check.
 */
#include "cli/cli_evaluation.h"

#include "cli/standard_output.h"

#include "engine/category.h"
#include "engine/sinks.h"
#include "engine/text_format.h"
#include "engine/text_output.h"
#include "fileio/atomic_output.h"
#include "evaluation/report_files.h"

// Names come out in the list's own order.
std::vector<std::string> CategoryNames(const CCategoryList& categories) {
  std::vector<std::string> names;
  names.reserve(categories.m_lstCategories.size());
  for (const auto& record : categories.m_lstCategories) names.push_back(record.m_strName);
  return names;
}

std::string F1SummaryLines(const CEvaluation& evaluation) {
  return Format("Mikro F1: %.4f\nMakro F1: %.4f\n", {evaluation.Micro().f1, evaluation.Macro().f1});
}

// "-" and these descriptor paths are written through the stdout stream rather than opened and
// replaced as files.
bool IsStandardOutputName(std::string_view path) {
  return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

namespace {
bool WriteOne(const std::string& path, const std::string& text, IMessageSink& messages) {
  if (IsStandardOutputName(path)) {
    // A failure there is told when the run ends, with a status of its own.
    WriteOut(stdout, text);
    FlushOut(stdout);
    return true;
  }
  // Zero means the whole text was written. Any other code is turned into a message and reported as
  // a failure.
  const int error = WriteFileAtomically(path, text);
  if (error == 0) return true;
  messages.ShowMessage(CannotWriteMessage(path, error));
  return false;
}
}  // namespace

bool WriteEvaluationFiles(const CEvaluation& evaluation, const SPredictionSet& predictions,
                          const std::string& reportPath, const std::string& predictionsPath, IMessageSink& messages) {
  // The second file is still attempted when the first fails, and &= keeps a failure. With both
  // paths empty the result is true.
  bool written = true;
  if (!reportPath.empty()) {
    const bool json = ReportFormatFor(reportPath) == ReportFormat::Json;
    written &= WriteOne(reportPath, json ? EvaluationJson(evaluation) : EvaluationCsv(evaluation), messages);
  }
  if (!predictionsPath.empty()) written &= WriteOne(predictionsPath, PredictionsCsv(predictions), messages);
  return written;
}
