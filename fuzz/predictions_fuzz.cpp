// The predictions CSV reader on any bytes: no crash, and a set it accepts
// written again reads back to the same documents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/compare.h"
#include "evaluation/report_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto set = ParsePredictionsCsv(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!set) {
    if (error.empty()) std::abort();
    return 0;
  }
  const auto again = ParsePredictionsCsv(PredictionsCsv(*set), error);
  if (!again || again->documents.size() != set->documents.size()) std::abort();
  std::string compareError;
  if (!CompareRuns(*set, *again, compareError)) std::abort();
  return 0;
}
