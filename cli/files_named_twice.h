#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fileio/same_file.h"

struct CliOptions;
class CPostavke;

// The files a classification run reads (its corpus files and stop words)
// and writes (--report, --predictions, the files its switches ask for and,
// with --save-settings, `settingsFile`); an output to standard output is no
// file. The settings file is read before it is replaced, which is no clash.
std::vector<SNamedFile> RunFiles(const CliOptions& options, const CPostavke& settings, const std::string& settingsFile);

// True, after a message on `err` (UTF-8) that names the file, when `files`
// name one file twice with at least one of the two written: the command
// must then stop before it writes anything.
bool FileNamedTwiceRefused(const std::vector<SNamedFile>& files, std::FILE* err);

// True, after a message on `err` (UTF-8) that names the file and the reason,
// when one of the outputs of `files` could not be written (a folder, a
// device, a missing or read-only folder): the command must then stop before
// its work, writing nothing.
bool OutputCannotBeWrittenRefused(const std::vector<SNamedFile>& files, std::FILE* err);
