#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/document_scores.h"
#include "settings/sound_options.h"

namespace model_testing {

// A classifier trained through the engine on a corpus folder, what its own
// run decided for every test record, and its model file's bytes.
struct STrainedRun {
  std::string bytes;                        // the model file
  std::vector<std::string> texts;           // each test record's text lines, "\n" after each
  std::vector<std::string> decisions;       // the run's category string per record
  std::vector<SDocumentScores> scores;      // the trained model's own scores per record
};

// Trains (faithful or sound, naive Bayes or k-NN) on `dataset` of `folder`,
// classifies its test file as a run does, and encodes the model; a sound
// classifier with `options`.
STrainedRun TrainAndClassify(const std::filesystem::path& folder, int dataset, bool knn, bool sound,
                             const SSoundOptions& options = SSoundOptions());

}  // namespace model_testing
