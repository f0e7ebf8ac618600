/*
 * Fills two tables of logarithms of counts 0 to kSize - 1 once, and every caller shares that
 * single instance.
 */
#include "sound/count_logs.h"

CCountLogs::CCountLogs() {
  for (int32_t count = 0; count < kSize; ++count) {
    const auto value = static_cast<double>(count);
    m_logOnePlus[static_cast<size_t>(count)] = std::log1p(value);
    // Count 0 gives 1 + log(0), which is negative infinity, just as the call outside the table
    // would.
    m_onePlusLog[static_cast<size_t>(count)] = 1.0 + std::log(value);
  }
}

const CCountLogs& CCountLogs::Tables() {
  static const CCountLogs tables;
  return tables;
}
