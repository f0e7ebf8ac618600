#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct CliOptions;
class CPostavke;

// Before the long work of a run: the least memory its corpus files surely
// make it hold, against the most this process can be given. Only what a
// pass certainly keeps per document is counted (a test document's outcome
// and prediction; the sound variants' documents), never what depends on
// the words, so the need is a lower bound and a run that would have fit is
// never refused.

// The most memory this process can still be given: what its address-space
// limit (RLIMIT_AS) leaves beside what it holds, and the machine's memory
// and swap together; nothing when neither is known.
std::optional<uint64_t> MemoryAvailable();

// The records of a corpus file that a pass reads to the end of their text
// (as the record loop reads them); nothing when it cannot be read.
std::optional<int64_t> RecordsWithText(const std::string& path);

// The least bytes a run keeps for `training` and `test` documents.
uint64_t LeastRunBytes(bool sound, bool classifies, int64_t training, int64_t test);

// True, after a message on `err` (UTF-8), when the run of `options` over
// the corpus of `settings` surely needs more memory than the process can be
// given. `classifies` is false for a run that only trains. Files too small
// to matter are not read.
bool MemoryRefused(const CliOptions& options, const CPostavke& settings, bool classifies, std::FILE* err);
