#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/evaluation.h"
#include "settings/sound_options.h"

class CClassifierEngine;
class IMessageSink;

// Cross-validation of a classifier on one record file: its documents are
// dealt into stratified folds (by a seeded shuffle), and each fold in turn is
// the test file of a run trained on the others. Each fold's run is an
// ordinary run on two record files written for it, so its figures are those
// the same run on those two files gives.

// One record of a record file: its bytes [begin, end) from its ".I " line
// to the next one, and its category line (CR removed).
struct SRecordSpan {
  size_t begin = 0;
  size_t end = 0;
  std::string categories;
};
// The records of a record file's text; anything before the first ".I " line
// belongs to none.
std::vector<SRecordSpan> SplitRecords(std::string_view text);

// The fold (0 .. folds - 1) of every document. Documents with the same
// stratum (their category line) are shuffled by the seed and dealt to the
// folds in turn, strata one after the other in the order of their names, the
// turn carried on from one stratum to the next: every stratum's documents
// differ from fold to fold by at most one, and so do the folds' sizes. The
// same strata, folds and seed give the same folds on every machine.
std::vector<int32_t> StratifiedFolds(const std::vector<std::string>& strata, int32_t folds, uint64_t seed);

// The record file of the documents in (heldOut) or out of (!heldOut) `fold`,
// in their order in `text`.
std::string FoldFile(std::string_view text, const std::vector<SRecordSpan>& records,
                     const std::vector<int32_t>& foldOf, int32_t fold, bool heldOut);

struct SCrossValidationSetup {
  int32_t folds = 5;
  int32_t repeats = 1;
  uint64_t seed = 1;  // repeat r uses seed + r
  bool knn = false;
  bool sound = false;
  bool allowEmpty = false;  // a file without records gives folds of nothing instead of NoRecords
  SSoundOptions soundOptions;  // the poboljšana inačica's options (word rules from the engine's settings)
};

// A fold's run: its summary figures, and which fold it was.
struct SFoldFigures : SSummaryFigures {
  int32_t repeat = 0;  // from 1
  int32_t fold = 0;    // from 1
  int32_t trainingDocuments = 0;
  int32_t testDocuments = 0;
  double seconds = 0.0;
};

struct SMeanAndDeviation {
  double mean = 0.0;
  double deviation = 0.0;  // the sample standard deviation (n - 1); 0 for one value
};
SMeanAndDeviation MeanAndDeviation(const std::vector<double>& values);

enum class ECrossValidationEnd { Done, Stopped, Failed, NoRecords, TooFewDocuments };

// Runs the cross-validation of the engine's settings (algorithm from
// `setup`, k, word rules and minimum of occurrences from m_pPostavke, stop
// words loaded) on the record file `trainingPath`, shown as `name`. The fold
// files go to a private folder under the system's temporary folder, removed
// at the end. `onFold` receives each fold's figures as it ends. A file that
// cannot be read or written is reported through `messages` (code page 1250)
// (Failed); so is a file without records (NoRecords, unless
// setup.allowEmpty) and one with fewer documents than folds
// (TooFewDocuments), before any fold runs. The progress sink's stop request
// ends it after the pass in hand (Stopped). The engine's own corpus is restored at the end.
ECrossValidationEnd RunCrossValidation(CClassifierEngine& engine, const std::string& trainingPath,
                                       const std::string& name, const SCrossValidationSetup& setup,
                                       IMessageSink& messages,
                                       const std::function<void(const SFoldFigures&)>& onFold);
