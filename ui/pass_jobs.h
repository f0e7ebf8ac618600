#pragma once

#include <cstddef>
#include <string>

#include "engine/text_output.h"

class CJobRunner;

// Writes a report as WriteReport does (through a temporary file put in
// place once complete), on the worker of `runner`: each piece the producer
// drains advances phase `phase` of the runner's bar, and the writing stops
// when the user asks, leaving an earlier report as it was. False only when
// stopped; a file that cannot be written is told through the runner's
// messages; `written`, when given, says whether the file is now complete.
bool WriteReportStoppable(const std::string& fileName, const ReportProducer& produce, CJobRunner& runner,
                          size_t phase, bool* written = nullptr);
