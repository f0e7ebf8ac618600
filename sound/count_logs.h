#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Logarithms of a term's whole count in a document, as the sound
// classifiers weigh it. Counts are small and come again and again: the
// values of the counts below kSize are worked out once, each by the same
// call on the same argument as a larger count gets, so a look-up gives the
// very same double. A loop takes the tables once (Tables) and looks up
// inline.
class CCountLogs {
 public:
  static constexpr int32_t kSize = 4096;

  // Filled on first use.
  static const CCountLogs& Tables();

  // ln(1 + count), as std::log1p gives it (naive Bayes' damped counts).
  double LogOnePlus(int32_t count) const {
    return InTable(count) ? m_logOnePlus[static_cast<size_t>(count)] : std::log1p(static_cast<double>(count));
  }
  // 1 + ln(count), as 1.0 + std::log gives it (k-NN's sublinear counts).
  double OnePlusLog(int32_t count) const {
    return InTable(count) ? m_onePlusLog[static_cast<size_t>(count)] : 1.0 + std::log(static_cast<double>(count));
  }

 private:
  CCountLogs();
  static bool InTable(int32_t count) { return count >= 0 && count < kSize; }

  std::array<double, kSize> m_logOnePlus{};
  std::array<double, kSize> m_onePlusLog{};
};
