#pragma once

#include <cstdint>

// Logarithms of a term's whole count in a document, as the sound
// classifiers weigh it. Counts are small and come again and again: the
// values of the counts below kCountLogTable are worked out once, each by the
// same call on the same argument as a larger count gets, so a look-up gives
// the very same double.
inline constexpr int32_t kCountLogTable = 4096;

// ln(1 + count), as std::log1p gives it (naive Bayes' damped counts).
double LogOnePlusCount(int32_t count);
// 1 + ln(count), as 1.0 + std::log gives it (k-NN's sublinear counts).
double OnePlusLogOfCount(int32_t count);
