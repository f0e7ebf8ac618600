// The list of runs on any bytes: no crash, and a list it accepts written
// again reads back to the same runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/run_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto runs = ParseRunList(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!runs) {
    if (error.empty()) std::abort();
    return 0;
  }
  const auto again = ParseRunList(RunListText(*runs), error);
  if (!again || again->size() != runs->size()) std::abort();
  for (size_t i = 0; i < runs->size(); ++i) {
    if ((*again)[i].id != (*runs)[i].id || (*again)[i].microF1 != (*runs)[i].microF1) std::abort();
  }
  return 0;
}
