/*
 * Builds and recognises the hidden names a writer keeps beside its target. Beside puts a dot
 * before the target's name and appends the marker, the process number and a tag. WriterOf reads
 * that process number back and returns -1 for any other shape. FolderOf splits off the folder
 * part, which both keep unchanged.
 */
#include "fileio/temporary_names.h"

namespace temporary_names {

namespace {

constexpr std::string_view kMarker = ".sortilo-";

bool IsTagByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Beside(const std::string& path, pid_t pid, std::string_view tag) {
  const std::string folder = FolderOf(path);
  std::string name = path.substr(folder.size());
  std::string suffix(kMarker);
  suffix += std::to_string(pid);
  suffix += '.';
  suffix += tag;
  // The 1 is the leading dot; for pid 1234 and tag "abc123" the suffix ".sortilo-1234.abc123" is
  // 20 bytes, which leaves 234 for the name.
  const size_t room = kNameMax - 1 - suffix.size();
  if (name.size() > room) {
    // A long name is cut, and never inside a UTF-8 sequence.
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) --cut;
    name.resize(cut);
  }
  return folder + "." + name + suffix;
}

pid_t WriterOf(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return -1;
  // The last marker is taken, so a target whose own name holds the marker still parses.
  const size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return -1;
  size_t i = marker + kMarker.size();
  long long pid = 0;
  const size_t digits = i;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < (1LL << 31)) pid = pid * 10 + (name[i++] - '0');
  if (i == digits || i >= name.size() || name[i] != '.' || pid <= 0 || pid >= (1LL << 31)) return -1;
  const std::string_view tag = name.substr(i + 1);
  if (tag == "commit") return static_cast<pid_t>(pid);
  if (tag.size() != 6) return -1;
  for (const char c : tag) {
    if (!IsTagByte(c)) return -1;
  }
  return static_cast<pid_t>(pid);
}

}  // namespace temporary_names
