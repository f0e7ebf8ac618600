/*
 * Builds a table of ln(k + alpha) for whole counts, and picks the loop AddScaledRow calls once,
 * during static initialisation. Where the processor reports AVX2 it uses the AVX2-compiled loop;
 * otherwise it uses the plain one.
 */
#include "bayes/score_kernels.h"

CLogOfCount::CLogOfCount(double alpha, bool wholeCounts) : m_alpha(alpha) {
  // Without whole counts the table stays empty, so the operator's size check sends every count to
  // std::log.
  if (!wholeCounts) return;
  m_table.resize(kSize);
  for (size_t k = 0; k < kSize; ++k) m_table[k] = std::log(static_cast<double>(k) + alpha);
}

void AddScaledRowNarrow(double* to, const float* row, double weight, size_t n) {
  for (size_t c = 0; c < n; ++c) to[c] += weight * static_cast<double>(row[c]);
}

namespace {

#if defined(__GNUC__) && defined(__x86_64__)
// The same loop compiled for AVX2 (without FMA, which would fuse the two roundings).
__attribute__((target("avx2"))) void AddScaledRowAvx2(double* to, const float* row, double weight, size_t n) {
  for (size_t c = 0; c < n; ++c) to[c] += weight * static_cast<double>(row[c]);
}

AddScaledRowFunction Detect() {
  __builtin_cpu_init();  // may run before the runtime's own constructors
  return __builtin_cpu_supports("avx2") ? AddScaledRowAvx2 : nullptr;
}
#else
AddScaledRowFunction Detect() { return nullptr; }
#endif

const AddScaledRowFunction kWide = Detect();
// Chosen once here, so each AddScaledRow call skips the processor check.
const AddScaledRowFunction kChosen = kWide != nullptr ? kWide : AddScaledRowNarrow;

}  // namespace

AddScaledRowFunction AddScaledRowWide() { return kWide; }

void AddScaledRow(double* to, const float* row, double weight, size_t n) { kChosen(to, row, weight, n); }
