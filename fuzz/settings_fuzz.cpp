// The settings parser on any bytes: no crash, and what it accepts survives
// a save and a load unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPostavke record;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!DeserializeSettings(bytes, record)) return 0;
  const auto saved = SerializeSettings(record);
  CPostavke again;
  if (!DeserializeSettings(std::string_view(reinterpret_cast<const char*>(saved.data()), saved.size()), again)) std::abort();
  if (!(again == record)) std::abort();
  return 0;
}
