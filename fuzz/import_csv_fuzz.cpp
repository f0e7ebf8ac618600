// The CSV importer on any bytes: the first byte chooses the encoding, a label
// separator and a split column; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "fuzz/import_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::EnterScratchFolder();
  if (size == 0) return 0;
  const auto choice = data[0];
  fuzzing::WriteBytes("in.csv", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  corpus_import::ImportOptions options;
  options.format = corpus_import::SourceFormat::Csv;
  options.sources = {"in.csv"};
  options.encoding = static_cast<corpus_import::TextEncoding>(choice % 3);
  if ((choice & 4) != 0) options.labelSeparator = "|";
  if ((choice & 8) != 0) options.splitColumn = "side";
  options.testShare = (choice & 16) != 0 ? 0.5 : 0.0;
  fuzzing::ImportAndCheck(options);
  return 0;
}
