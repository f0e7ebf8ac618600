#pragma once

#include <optional>
#include <string>
#include <vector>

// A file a command reads or writes, as the command names it.
struct SNamedFile {
  std::string path;
  std::string role;  // what names it, for the message: "--report", "--train", ...
  bool output = false;
};

// Two of a command's named files that are one file.
struct SFileNamedTwice {
  SNamedFile first;
  SNamedFile second;
};

// The first pair of `files` that name one file where at least one of the two
// is written: two outputs, or an output and an input. One file is the same
// path, another spelling of it (a "./", a "..", a link to a folder on the
// way) or, for a file that exists, another link to it (a symbolic or a hard
// link). Inputs may name one file as often as they like.
std::optional<SFileNamedTwice> FindFileNamedTwice(const std::vector<SNamedFile>& files);
