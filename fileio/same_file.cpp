#include "fileio/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

// What a path names: an existing file by its device and inode, any other by
// its absolute path with every existing folder on the way resolved.
struct SFileKey {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  bool operator==(const SFileKey& other) const {
    if (exists != other.exists) return false;
    return exists ? device == other.device && inode == other.inode : path == other.path;
  }
};

SFileKey KeyOf(const std::string& path) {
  SFileKey key;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    key.exists = true;
    key.device = status.st_dev;
    key.inode = status.st_ino;
    return key;
  }
  std::error_code ec;
  std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  key.path = ec ? path : full.lexically_normal().string();
  return key;
}

}  // namespace

std::optional<SFileNamedTwice> FindFileNamedTwice(const std::vector<SNamedFile>& files) {
  std::vector<SFileKey> keys;
  keys.reserve(files.size());
  for (const auto& file : files) keys.push_back(KeyOf(file.path));
  for (size_t second = 1; second < files.size(); ++second) {
    for (size_t first = 0; first < second; ++first) {
      if (!files[first].output && !files[second].output) continue;
      if (keys[first] == keys[second]) return SFileNamedTwice{files[first], files[second]};
    }
  }
  return std::nullopt;
}
