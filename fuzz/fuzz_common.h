#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Helpers shared by the fuzz targets: a private working folder for the
// files a pass reads, and a way to cut one input into several.
namespace fuzzing {

// Makes a fresh folder under /tmp the working directory, once per process.
inline void EnterScratchFolder() {
  static const bool entered = [] {
    char pattern[] = "/tmp/sortilo-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    return true;
  }();
  (void)entered;
}

inline void WriteBytes(const char* name, std::string_view bytes) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Splits the input at its first 0x00 byte: the part before and the part after.
inline std::pair<std::string_view, std::string_view> SplitAtZero(std::string_view bytes) {
  const size_t zero = bytes.find('\0');
  if (zero == std::string_view::npos) return {bytes, std::string_view{}};
  return {bytes.substr(0, zero), bytes.substr(zero + 1)};
}

}  // namespace fuzzing
