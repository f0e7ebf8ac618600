// The model loader on any bytes: refused with a reason or loaded, never a
// crash and never memory beyond what the file's size allows. The input is
// tried as it is and with a fresh checksum at its end, so that the checks
// behind the checksum are reached too; a loaded model classifies a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/json_line.h"
#include "model/model_file.h"
#include "model/sha256.h"

namespace {

void Try(std::string_view bytes) {
  const SModelLoad load = DecodeModel(bytes);
  if (!load.Ok()) {
    if (load.error == EModelError::None) std::abort();
    if (ModelErrorMessage("m", load).empty()) std::abort();
    return;
  }
  if (load.model->info.partial) return;
  load.model->Score("oil wheat refinery\nthe farmers said\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Try(bytes);
  if (size >= 32) {
    std::string fixed(bytes.substr(0, size - 32));
    const CSha256::Digest digest = CSha256::Of(fixed);
    fixed.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    Try(fixed);
  }
  // The same bytes as a line of JSON lines input.
  SJsonDocument document;
  std::string error;
  if (!ParseJsonDocument(bytes, document, error) && error.empty()) std::abort();
  return 0;
}
