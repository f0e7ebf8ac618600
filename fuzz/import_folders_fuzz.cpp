// The folders importer on a tree made from any bytes: pieces separated by
// 0x00 bytes alternate a path (at most two folder levels: [train/|test/]
// category/file) and the file's text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "fuzz/import_fuzz_common.h"

namespace {

// A relative path of at most three parts, without empty, "." or ".." parts.
std::filesystem::path SafePath(std::string_view text) {
  std::filesystem::path path;
  int parts = 0;
  while (!text.empty() && parts < 3) {
    const size_t slash = text.find('/');
    std::string part(text.substr(0, slash));
    text.remove_prefix(slash == std::string_view::npos ? text.size() : slash + 1);
    if (part.empty() || part == "." || part == ".." || part.size() > 64) continue;
    path /= part;
    ++parts;
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  fuzzing::EnterScratchFolder();
  std::error_code ec;
  fs::remove_all("src", ec);
  fs::create_directory("src", ec);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int files = 0; !rest.empty() && files < 16; ++files) {
    const auto [name, after] = fuzzing::SplitAtZero(rest);
    const auto [text, next] = fuzzing::SplitAtZero(after);
    rest = next;
    const fs::path path = SafePath(name);
    if (path.empty()) continue;
    fs::create_directories(("src" / path).parent_path(), ec);
    if (ec || fs::is_directory("src" / path, ec)) continue;
    fuzzing::WriteBytes(("src" / path).c_str(), text);
  }
  corpus_import::ImportOptions options;
  options.format = corpus_import::SourceFormat::Folders;
  options.sources = {"src"};
  options.testShare = 0.3;
  fuzzing::ImportAndCheck(options);
  return 0;
}
