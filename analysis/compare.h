#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/predictions.h"

// Comparing two runs on the same test documents: their figures per category
// side by side and McNemar's test on the paired per-document outcomes.

// The largest predictions file read (a Reuters run's is about 100 KiB).
inline constexpr uint64_t kMaxPredictionsBytes = uint64_t{1} << 28;

// Reads the predictions CSV the runs write ("number,true,decided", UTF-8,
// RFC 4180, names joined by ";"), names turned into code page 1250 as the
// evaluation takes them. Nothing, with a Croatian message (UTF-8) in
// `error`, for text that is not such a file.
std::optional<SPredictionSet> ParsePredictionsCsv(std::string_view text, std::string& error);

// McNemar's test of two classifiers on the same documents: `onlyFirst`
// documents only the first got right, `onlySecond` only the second. With
// fewer than 25 discordant documents the p-value is the exact two-sided
// binomial one (n = onlyFirst + onlySecond, probability 1/2), otherwise the
// chi-square one with continuity correction, (|b - c| - 1)^2 / (b + c) on one
// degree of freedom. No discordant document gives p = 1.
struct SMcNemar {
  int32_t bothRight = 0;
  int32_t onlyFirst = 0;
  int32_t onlySecond = 0;
  int32_t bothWrong = 0;
  bool exact = false;
  double statistic = 0.0;  // the chi-square value (0 when exact)
  double p = 1.0;
};
SMcNemar McNemarTest(int32_t onlyFirst, int32_t onlySecond);
// One sentence (UTF-8, Croatian) of what the result means at the 5 % level.
std::string McNemarSentence(const SMcNemar& test);

// A category's F1 in the two runs.
struct SCategoryComparison {
  std::string name;  // code page 1250; empty for the two average rows
  int32_t support = 0;
  double firstF1 = 0.0;
  double secondF1 = 0.0;
};

struct SComparison {
  std::vector<SCategoryComparison> categories;  // the evaluation's order
  SCategoryComparison micro;
  SCategoryComparison macro;
  SMcNemar mcnemar;
  int32_t documents = 0;
};

// Compares two prediction sets of the same test documents (the same
// numbers in the same order); a document counts as right when its decided
// names are exactly its true names. Nothing, with a Croatian message
// (UTF-8) in `error`, when the documents differ.
std::optional<SComparison> CompareRuns(const SPredictionSet& first, const SPredictionSet& second, std::string& error);

// The comparison as text lines and as a JSON object (UTF-8, "\n" at the end);
// docs/analysis.md describes both.
std::string ComparisonText(const SComparison& comparison, std::string_view firstName, std::string_view secondName);
std::string ComparisonJson(const SComparison& comparison, std::string_view firstName, std::string_view secondName);
