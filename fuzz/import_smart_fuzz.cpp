// The SMART importer on any bytes: the documents (.ALL) before the first
// 0x00 byte, the relevance (.REL) after it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "fuzz/import_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::EnterScratchFolder();
  const auto [documents, relevance] = fuzzing::SplitAtZero(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::WriteBytes("C.ALL", documents);
  fuzzing::WriteBytes("C.REL", relevance);
  corpus_import::ImportOptions options;
  options.format = corpus_import::SourceFormat::Smart;
  options.sources = {"C.ALL", "C.REL"};
  options.testShare = 0.3;
  fuzzing::ImportAndCheck(options);
  return 0;
}
