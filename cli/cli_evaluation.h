#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "evaluation/evaluation.h"
#include "evaluation/predictions.h"

class CCategoryList;
class CClassificationResults;
class IMessageSink;

// The names of a model's categories, in the model's order.
std::vector<std::string> CategoryNames(const CCategoryList& categories);

// The two summary lines every run prints after the faithful ones.
std::string F1SummaryLines(const CEvaluation& evaluation);

// True for the names that mean standard output: "-", "/dev/stdout" and its
// other names.
bool IsStandardOutputName(std::string_view path);

// Writes the report (CSV or JSON by the extension) and the predictions file
// when their paths are not empty. A file that cannot be written gets a
// message naming it and the reason; gives false then.
bool WriteEvaluationFiles(const CEvaluation& evaluation, const SPredictionSet& predictions,
                          const std::string& reportPath, const std::string& predictionsPath, IMessageSink& messages);
