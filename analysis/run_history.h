#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/predictions.h"

// The history of runs: every classification run of the batch runner and of
// the desktop application, kept in the user's data folder so that it lasts
// across sessions. The folder holds "runs.tsv" (the list, UTF-8) and one
// predictions file per run ("runs/<id>.csv", the predictions CSV); both are
// replaced whole through the atomic writer, and only the latest kMaxRuns
// runs are kept. docs/analysis.md describes the files.

inline constexpr size_t kMaxRuns = 200;
inline constexpr uint64_t kMaxHistoryBytes = uint64_t{1} << 24;

// One run as the list keeps it; text fields UTF-8 without tabs or line ends.
struct SRunRecord {
  std::string id;         // time and a counter, unique in the folder: "20261215-184501-3"
  std::string time;       // "2026-12-15 18:45:01" (local time)
  std::string source;     // "cli" or "desktop"
  std::string corpus;
  std::string algorithm;  // "nb" or "knn"
  std::string variant;    // "faithful" or "sound"
  std::string settings;   // the settings in a short readable form
  double microF1 = 0.0;
  double macroF1 = 0.0;
  int32_t documents = 0;
};

// The history folder: $SORTILO_DATA_DIR when set, else
// $XDG_DATA_HOME/sortilo, else $HOME/.local/share/sortilo (empty when none
// of them is set).
std::string HistoryFolder();

// Reads the list's text; nothing, with a Croatian message (UTF-8) in
// `error`, when it is not such a list.
std::optional<std::vector<SRunRecord>> ParseRunList(std::string_view text, std::string& error);
// The list's text for `runs`.
std::string RunListText(const std::vector<SRunRecord>& runs);

// The runs of the folder, oldest first; an empty list when it has none yet.
// Nothing, with a message, when the list cannot be read or is damaged.
std::optional<std::vector<SRunRecord>> LoadRuns(const std::string& folder, std::string& error);

// Adds a run with its predictions (its id and time are filled in here) and
// drops the oldest beyond kMaxRuns. Gives the record, or nothing with a
// Croatian message (UTF-8) naming the path and the reason in `error`.
std::optional<SRunRecord> AppendRun(const std::string& folder, SRunRecord record, const SPredictionSet& predictions,
                                    std::string& error);

// A run's predictions file.
std::string RunPredictionsPath(const std::string& folder, const SRunRecord& run);
