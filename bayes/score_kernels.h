#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// The small loops that the sound naive Bayes runs most often, in a form
// that gives the very same doubles as the plain computation.

// ln(count + alpha) for the counts of a fit. Raw counts are whole numbers,
// mostly small, and the same few come again and again: the logarithms of
// the whole counts below kSize are worked out first, each by the same call
// with the same argument as otherwise, so a look-up gives the same double.
class CLogOfCount {
 public:
  static constexpr size_t kSize = 4096;
  // `wholeCounts`: whether most counts will be whole numbers (no table otherwise).
  CLogOfCount(double alpha, bool wholeCounts);
  double operator()(double count) const {
    if (count >= 0.0 && count < static_cast<double>(m_table.size())) {
      const auto whole = static_cast<int64_t>(count);
      if (static_cast<double>(whole) == count) return m_table[static_cast<size_t>(whole)];
    }
    return std::log(count + m_alpha);
  }

 private:
  double m_alpha;
  std::vector<double> m_table;
};

// to[c] += weight * row[c] for each of `n` categories. Where the processor
// has AVX2 it takes four categories per instruction; each category still
// gets one multiplication and one addition, each rounded (never fused), so
// the sums are the same to the bit either way.
void AddScaledRow(double* to, const float* row, double weight, size_t n);
// The same one category at a time, and the wide form itself (nullptr where
// the processor lacks it): for tests.
void AddScaledRowNarrow(double* to, const float* row, double weight, size_t n);
using AddScaledRowFunction = void (*)(double*, const float*, double, size_t);
AddScaledRowFunction AddScaledRowWide();
