#include "sound/count_logs.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

using CTable = std::array<double, kCountLogTable>;

template <typename Function>
CTable Fill(Function function) {
  CTable values{};
  for (int32_t count = 0; count < kCountLogTable; ++count) values[static_cast<size_t>(count)] = function(count);
  return values;
}

double OnePlusLog(int32_t count) { return 1.0 + std::log(static_cast<double>(count)); }
double LogOnePlus(int32_t count) { return std::log1p(static_cast<double>(count)); }

bool InTable(int32_t count) { return count >= 0 && count < kCountLogTable; }

}  // namespace

double LogOnePlusCount(int32_t count) {
  static const CTable table = Fill(LogOnePlus);
  return InTable(count) ? table[static_cast<size_t>(count)] : LogOnePlus(count);
}

double OnePlusLogOfCount(int32_t count) {
  static const CTable table = Fill(OnePlusLog);
  return InTable(count) ? table[static_cast<size_t>(count)] : OnePlusLog(count);
}
