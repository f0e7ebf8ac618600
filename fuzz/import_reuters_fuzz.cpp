// The Reuters SGML importer on any bytes: the first byte chooses the part of
// a story taken as its text; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "fuzz/import_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::EnterScratchFolder();
  if (size == 0) return 0;
  fuzzing::WriteBytes("a.sgm", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  corpus_import::ImportOptions options;
  options.format = corpus_import::SourceFormat::ReutersSgml;
  options.sources = {"a.sgm"};
  options.part = static_cast<corpus_import::StoryPart>(data[0] % 3);
  fuzzing::ImportAndCheck(options);
  return 0;
}
