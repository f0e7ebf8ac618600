/*
 * Writes a file by creating a uniquely named temporary beside the target, filling and closing it,
 * then renaming it over the target. The filesystem calls take an error_code, so every failure
 * comes back as a message instead of an exception.
 */
#include "evaluation/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A name beside `target` that no other writer picks: a random part and a
// per-process counter.
fs::path TemporaryNameFor(const fs::path& target, unsigned attempt) {
  // The salt is drawn once per process and the counter is atomic, so concurrent calls get distinct
  // names. For example, target out.txt with salt 123, counter 0 and attempt 0 gives
  // out.txt.123-0-0.tmp.
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  std::string suffix = ".";
  suffix += std::to_string(salt);
  suffix += '-';
  suffix += std::to_string(counter++);
  suffix += '-';
  suffix += std::to_string(attempt);
  suffix += ".tmp";
  fs::path name = target;
  name += suffix;
  return name;
}

}  // namespace

std::string WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const fs::path target(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return "it is a folder";

  std::FILE* file = nullptr;
  fs::path temporary;
  for (unsigned attempt = 0; attempt < 8 && file == nullptr; ++attempt) {
    temporary = TemporaryNameFor(target, attempt);
    // errno is cleared so a failed open reports its own error; only EEXIST, a name already taken,
    // moves on to the next of the eight attempts.
    errno = 0;
    file = std::fopen(temporary.c_str(), "wbx");  // x: never an existing file
    if (file == nullptr && errno != EEXIST) return std::strerror(errno);
  }
  if (file == nullptr) return "no free temporary name";

  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved before fclose, which may change errno.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    const std::string reason = std::strerror(written ? errno : writeError);
    fs::remove(temporary, ec);
    return reason;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    const std::string reason = ec.message();
    fs::remove(temporary, ec);
    return reason;
  }
  return {};
}
