#pragma once

#include <cstdio>
#include <string_view>

// Standard output as the batch runner writes it: every write and flush is
// checked, and the first failure is kept with its reason, so that a result
// that did not reach its reader (a full disk, a closed stream) ends the run
// with a message and a status of its own instead of passing for success.

// Gives the three standard streams a descriptor each when the process
// started without one, so that no file opened later takes its number:
// standard input gets /dev/null open for writing only and standard output
// and error /dev/null open for reading only, so that reading or writing
// them fails (EBADF) as on a closed stream.
void GuardStandardStreams();
// True when standard input had no descriptor when the process started.
bool StandardInputWasClosed();

// Writes `text` to `out`; false once a write to it has failed.
bool WriteOut(std::FILE* out, std::string_view text);
// Flushes `out`; false once a write to it has failed.
bool FlushOut(std::FILE* out);

// True when a write or flush through WriteOut/FlushOut has failed.
bool OutputFailed();

// Flushes and closes standard output at the end of a run. When anything
// written to it was lost, prints "pisanje na standardni izlaz nije
// uspjelo: <reason>" on `err` and gives kCliOutputFailed if `status` was a
// success; otherwise gives `status`.
int FinishStandardOutput(int status, std::FILE* err);
