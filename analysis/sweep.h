#pragma once

#include <optional>
#include <string>
#include <vector>

#include "evaluation/evaluation.h"
#include "settings/postavke.h"
#include "settings/sound_options.h"

class CClassifierEngine;
class IMessageSink;
class IProgressSink;

// A sweep: the chosen algorithm and variant run once per setting of three
// ranges (lengths outermost, then minimum occurrences, then k), one row of
// figures per setting, each equal to a separate run with that setting.
// Work that provably gives the same results is done once (docs/reports.md):
// k-NN training once per word filter (a larger minimum of occurrences only
// re-weights the vectors), one neighbour search for every k, and under the
// stop-word rule the rows of the first length repeated for the others.
struct SSweepSetup {
  bool knn = false;
  bool sound = false;
  bool knnPlain = false;  // the faithful k-NN's plain search
  // Faithful: the settings the ranges vary; sound: the corpus and the
  // stop-word rule (from soundOptions) only.
  CPostavke settings;
  SSoundOptions soundOptions;
  // The values of each range in order, at least one each (k: ignored by
  // naive Bayes).
  std::vector<int> ks, minima, lengths;
};

// A row: the setting and its summary figures.
struct SSweepRow : SSummaryFigures {
  std::optional<int> k;  // none for naive Bayes
  int minOccurrences = 0;
  int minWordLength = 0;
  double seconds = 0.0;  // the work done for the row (shared work in the first row using it; 0 when copied)
};

enum class ESweepEnd { Done, CorpusMissing, Refused, RowRefused, Stopped };

// What the sweep asks of its caller.
class ISweepHost {
 public:
  virtual ~ISweepHost() = default;
  // Points a fresh engine (bound to the sweep's settings) at its corpus and
  // loads its stop words; false when the sweep cannot go on (Refused).
  virtual bool PrepareEngine(CClassifierEngine& engine) = 0;
  // After a training (or classification) pass that was not stopped: Done to
  // go on, CorpusMissing or Refused to end the sweep.
  virtual ESweepEnd AfterPass(const CClassifierEngine& engine, bool training) = 0;
  // One row as it is computed; false ends the sweep (RowRefused).
  virtual bool Row(const SSweepRow& row) = 0;
};

// Runs the sweep; ends as soon as a pass is stopped through `progress`
// (Stopped) or the host refuses.
ESweepEnd RunSettingsSweep(const SSweepSetup& setup, IProgressSink& progress, IMessageSink& messages,
                           ISweepHost& host);

// The CSV of the rows ("\n" line ends, docs/reports.md): the header, and
// one line per row.
extern const char* const kSweepHeader;
std::string SweepCsvRow(const SSweepRow& row);
