#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/text_output.h"

class CJobRunner;
class CPostavke;
class IMessageSink;

// Steps the menu dialogs' jobs share, run on the worker.

// Checks the training or test file of the chosen corpus before a pass and
// counts its records (".I " lines up to the end of text). A file that is
// missing, not a regular file or unreadable gets a message naming its full
// path and the reason, and gives nothing.
std::optional<int64_t> CheckCorpusFile(const CPostavke& settings, bool training, IMessageSink& messages);

// Writes a learned-data report through a temporary file in the same folder,
// renamed into place once complete; each piece the producer drains advances
// phase `phase` of the runner's bar. Stops when the user asks: the temporary
// file is removed and an earlier report stays as it was. False only when
// stopped; a file that cannot be written is told through the runner's
// messages, naming the report, as the direct writer does.
bool WriteReportStoppable(const std::string& fileName, const ReportProducer& produce, CJobRunner& runner,
                          size_t phase);
