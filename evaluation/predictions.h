#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a classifier decided for one test document, in the form every
// evaluation reads: the document's true category names and the decided
// names (none for an undecided document; a tie gives all of its names),
// with the scores the classifier ranked the categories by, best first,
// when it has them. Names are code page 1250 bytes.
struct SDocumentPrediction {
  int32_t number = 0;
  std::vector<std::string> trueNames;
  std::vector<std::string> decided;
  std::vector<std::pair<std::string, double>> scores;
};

// The predictions of one classification run over a test file, in file
// order, with the names that identify the run in reports.
struct SPredictionSet {
  std::string algorithm;  // e.g. "naive Bayes (faithful)"
  std::string dataset;    // the corpus name
  std::vector<SDocumentPrediction> documents;
};
