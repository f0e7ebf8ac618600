#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "evaluation/predictions.h"

class CClassificationResults;

// The names of a category string, as the evaluation reads a category line or
// a decision: a string without ';' is one name (none when it is empty); a
// string with ';' names every non-empty piece that a ';' ends, left to right,
// each once; text after the last ';' is no name. A tie ("A;B;") thus gives
// all of its names, and so does a decision that starts with ';' (";A;B;"),
// exactly the names the result set's pair counts treat as assigned.
std::vector<std::string> CategoryNamesOf(std::string_view text);

// The predictions of a classification pass: every recorded document in file
// order, with its number, the names of its category line and the names of
// its decided string (see CategoryNamesOf; an empty decision gives none, and
// the document counts as undecided), and the run's algorithm and corpus names.
SPredictionSet PredictionsFromResults(const CClassificationResults& results);
