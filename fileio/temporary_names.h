#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// The names of the files a writer keeps beside its target while it works:
//   .<name>.sortilo-<pid>.<tag>
// where <name> is the target's name (shortened when the whole would pass
// the file system's 255-byte limit) and <tag> six letters or digits (a new
// file being written, or an old one kept during a commit of several files)
// or "commit" (the journal of that commit). The writer's
// process number in the name tells a later run which files a dead writer
// left behind.
namespace temporary_names {

// The longest file name the common file systems allow.
inline constexpr size_t kNameMax = 255;

// ".<name>.sortilo-<pid>.<tag>" for the target `path` (folder kept).
std::string Beside(const std::string& path, pid_t pid, std::string_view tag);

// The process number of a name of that shape, or -1 for any other name.
pid_t WriterOf(std::string_view fileName);

// The folder part of `path` with its final '/', or "" for the working folder.
std::string FolderOf(const std::string& path);

}  // namespace temporary_names
